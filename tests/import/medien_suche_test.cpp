// Medienordner durchsuchen: was ein Projekt übernehmen darf (Verweise, Verborgenes, FIFOs, Tiefe).
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <optional>

#include "medien_suche.hpp"
#include "prozess.hpp"

namespace vl::imp {
namespace {

namespace fs = std::filesystem;

// Ein Medienordner, wie ihn ein fremder Export mitbringen kann, neben einem privaten Ordner.
class Medienordner : public ::testing::Test {
 protected:
  void SetUp() override {
    // Hängt die Suche an einer FIFO oder einem Gerät, bricht der Test ab, statt den Lauf zu halten.
    ::alarm(30);
    test::schreibe(privat() / "id_rsa", "GEHEIMER SCHLÜSSEL");
    test::schreibe(privat() / "draussen.jpg", "FREMD");
    test::schreibe(medien() / "Fotos" / "echt.jpg", "FOTO");
    test::schreibe(medien() / "Andere" / "ziel.jpg", "ZIEL");
    test::schreibe(medien() / ".geheim" / "versteckt_drin.jpg", "VERBORGEN");
    test::schreibe(medien() / ".verborgen.jpg", "VERBORGEN");
    test::schreibe(medien() / "a" / "b" / "c" / "d" / "tief4.jpg", "TIEF");
    test::schreibe(medien() / "a" / "b" / "c" / "d" / "e" / "tief5.jpg", "ZU TIEF");
    const auto verweis = [&](const fs::path& ziel, const std::string& name) {
      fs::create_symlink(ziel, medien() / "Fotos" / name);
    };
    verweis(privat() / "id_rsa", "schluessel.jpg");
    verweis("/proc/self/environ", "umgebung.jpg");
    verweis("/dev/zero", "geraet.jpg");
    verweis("../Andere/ziel.jpg", "innen.jpg");
    verweis("../.geheim/versteckt_drin.jpg", "ueber_verborgen.jpg");
    verweis("../../" + privat().filename().string() + "/id_rsa", "relativ_hinaus.jpg");
    verweis("fehlt.jpg", "haengt.jpg");
    verweis(privat(), "ordner_draussen");
    verweis(".", "schleife");
    ASSERT_EQ(::mkfifo((medien() / "Fotos" / "rohr.jpg").c_str(), 0600), 0);
    verweis("rohr.jpg", "zum_rohr.jpg");
  }
  void TearDown() override { ::alarm(0); }
  fs::path medien() const { return tmp_.pfad() / "export"; }
  fs::path privat() const { return tmp_.pfad() / "privat"; }
  test::TempOrdner tmp_;
};

TEST_F(Medienordner, NurGewoehnlicheSichtbareDateienImOrdner) {
  const MedienSuche suche(medien(), {4, {}});
  const fs::path wurzel = fs::canonical(medien());
  struct Fall {
    std::string name;
    std::optional<fs::path> erwartet;  // aufgelöst; nullopt: nicht übernommen
  };
  const Fall faelle[] = {
      {"ECHT.JPG", wurzel / "Fotos" / "echt.jpg"},
      {"C:\\Export\\Fotos\\echt.jpg", wurzel / "Fotos" / "echt.jpg"},
      // Ein Verweis, der im Ordner bleibt, ist erlaubt und nennt sein Ziel.
      {"innen.jpg", wurzel / "Andere" / "ziel.jpg"},
      {"ziel.jpg", wurzel / "Andere" / "ziel.jpg"},
      // Verweise hinaus, in das Prozessdateisystem, auf ein Gerät, ins Leere, auf eine FIFO.
      {"schluessel.jpg", std::nullopt},
      {"relativ_hinaus.jpg", std::nullopt},
      {"umgebung.jpg", std::nullopt},
      {"geraet.jpg", std::nullopt},
      {"haengt.jpg", std::nullopt},
      {"rohr.jpg", std::nullopt},
      {"zum_rohr.jpg", std::nullopt},
      // Verborgene Dateien und Ordner, auch über einen Verweis; Ordnerverweise werden nicht betreten.
      {".verborgen.jpg", std::nullopt},
      {"versteckt_drin.jpg", std::nullopt},
      {"ueber_verborgen.jpg", std::nullopt},
      {"draussen.jpg", std::nullopt},
      {"id_rsa", std::nullopt},
      // Vier Ordnerebenen unter dem Medienordner, nicht fünf.
      {"tief4.jpg", wurzel / "a" / "b" / "c" / "d" / "tief4.jpg"},
      {"tief5.jpg", std::nullopt},
  };
  for (const auto& f : faelle) EXPECT_EQ(suche.finde(f.name), f.erwartet) << f.name;
}

TEST_F(Medienordner, TiefeUndAusgenommenerOrdner) {
  struct Fall {
    MedienGrenzen grenzen;
    std::vector<std::string> namen;  // relativ zum Medienordner
  };
  const Fall faelle[] = {
      {{}, {"Andere/ziel.jpg", "Fotos/echt.jpg", "Fotos/innen.jpg", "a/b/c/d/e/tief5.jpg", "a/b/c/d/tief4.jpg"}},
      {{4, {}}, {"Andere/ziel.jpg", "Fotos/echt.jpg", "Fotos/innen.jpg", "a/b/c/d/tief4.jpg"}},
      {{1, {}}, {"Andere/ziel.jpg", "Fotos/echt.jpg", "Fotos/innen.jpg"}},
      {{0, {}}, {}},
      // Was im ausgenommenen Ordner liegt, zählt nicht, auch nicht als Ziel eines Verweises.
      {{std::nullopt, medien() / "Andere"}, {"Fotos/echt.jpg", "a/b/c/d/e/tief5.jpg", "a/b/c/d/tief4.jpg"}},
  };
  for (const auto& f : faelle) {
    std::vector<std::string> namen;
    for (const auto& d : medienDateien(medien(), f.grenzen)) namen.push_back(d.name.string());
    EXPECT_EQ(namen, f.namen) << (f.grenzen.tiefe ? std::to_string(*f.grenzen.tiefe) : "ohne Tiefe") << " "
                              << f.grenzen.ausser;
  }
  EXPECT_TRUE(medienDateien(tmp_.pfad() / "fehlt").empty());
}

}  // namespace
}  // namespace vl::imp
