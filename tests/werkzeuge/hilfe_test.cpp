// hilfe_test.cpp – jedes Programm nennt mit --help oder -h seinen Aufruf auf stdout und endet mit 0,
// auch ohne Anzeige; ohne passende Argumente bleibt es beim Aufruf auf stderr und Exit-Code 2.
#include <gtest/gtest.h>

#include "prozess.hpp"

namespace vl {
namespace {

namespace fs = std::filesystem;

struct Programm {
  const char* name;
  const char* pfad;
};

const Programm kProgramme[] = {
    {"velorin-viewer", VELORIN_VIEWER}, {"vl3d-ls", VL3D_LS},   {"vl3d-pack", VL3D_PACK},
    {"vl3d-import", VL3D_IMPORT},       {"vl-serve", VL_SERVE},
};

// Ohne Anzeige und mit Frist: ein Programm, das den Schalter überginge, öffnete sonst ein Fenster
// oder einen Dienst.
test::Lauf starten(const Programm& p, const std::string& argumente) {
  return test::ausfuehren("env -u DISPLAY -u WAYLAND_DISPLAY timeout 30 '" + std::string(p.pfad) + "' " + argumente +
                          " </dev/null");
}

TEST(Hilfe, JedesProgrammNenntSeinenAufruf) {
  test::TempOrdner tmp;
  test::schreibe(tmp.pfad() / "projekt" / "project.json", R"({"name":"T","leitungen":[]})");
  const std::string ziel = (tmp.pfad() / "p.vl3d").string();
  // Der Schalter wirkt an jeder Stelle, auch neben Argumenten, mit denen das Programm sonst arbeitete.
  const std::string neben = "'" + (tmp.pfad() / "projekt").string() + "' '" + ziel + "'";
  for (const auto& p : kProgramme) {
    for (const std::string& argumente : std::vector<std::string>{"--help", "-h", neben + " --help", "-h " + neben}) {
      SCOPED_TRACE(std::string(p.name) + " " + argumente);
      const auto lauf = starten(p, argumente);
      EXPECT_EQ(lauf.exitCode, 0) << lauf.err;
      EXPECT_TRUE(lauf.aus.starts_with(std::string("Aufruf: ") + p.name + " ")) << lauf.aus;
      EXPECT_EQ(lauf.err, "");
      EXPECT_FALSE(fs::exists(ziel));
    }
  }
}

TEST(Hilfe, OhneArgumenteDerAufrufAufStderr) {
  for (const auto& p : kProgramme) {
    if (std::string_view(p.name) == "velorin-viewer") continue;  // ohne Argument die Startseite
    SCOPED_TRACE(p.name);
    const auto lauf = starten(p, "");
    EXPECT_EQ(lauf.exitCode, 2);
    EXPECT_EQ(lauf.aus, "");
    EXPECT_TRUE(lauf.err.starts_with(std::string("Aufruf: ") + p.name + " ")) << lauf.err;
  }
}

}  // namespace
}  // namespace vl
