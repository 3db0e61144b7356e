// Weiterleitungen eines echten nginx: gefolgt wird nur auf demselben Server unter /api/vl3d/;
// jedes andere Ziel wird abgelehnt, ohne dass eine Anfrage dorthin geht.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "link_text.hpp"
#include "nginx.hpp"
#include "ordovan_link.hpp"
#include "ordovan_quelle.hpp"
#include "prozess.hpp"
#include "zip_bau.hpp"

namespace {

namespace fs = std::filesystem;
namespace m = vl::meldung;
using vltest::linkAuf;
using vltest::Nginx;
using vltest::NginxZeile;

vltest::Bytes projekt() {
  vltest::Bytes film(300000);
  for (std::size_t i = 0; i < film.size(); ++i) film[i] = static_cast<std::uint8_t>(i * 131 + (i >> 9));
  vltest::ZipTeil t;
  t.name = "video/L1.mp4";
  t.daten = std::move(film);
  return vltest::ZipBau()
      .eintrag("manifest.json", R"({"dateien":{}})")
      .eintrag("project.json", R"({"leitungen":[]})")
      .eintrag(std::move(t))
      .bauen()
      .bytes;
}

void ablegen(const fs::path& pfad, const vltest::Bytes& b) {
  vl::test::schreibe(pfad, std::string_view(reinterpret_cast<const char*>(b.data()), b.size()));
}

// Die Meldung eines Ergebnisses; ein gelungenes nennt sich selbst, damit der Vergleich scheitert.
template <class T>
std::string meldungVon(const vl::Ergebnis<T>& r) {
  return r ? std::string("(gelungen)") : r.error();
}

std::vector<std::string> pfade(const std::vector<NginxZeile>& zeilen) {
  std::vector<std::string> aus;
  for (const auto& z : zeilen) aus.push_back(z.pfad + " " + std::to_string(z.status));
  return aus;
}

class WeiterleitungTest : public ::testing::Test {
 protected:
  void SetUp() override {
    datei_ = projekt();
    anderer_ = std::make_unique<Nginx>(tmp_.pfad() / "anderer");
    ablegen(anderer_->www() / "api" / "vl3d" / "p1.vl3d", datei_);
    const std::string fremd = anderer_->adresse("/api/vl3d/p1.vl3d");
    const std::string umleiten = (tmp_.pfad() / "umleiten").string();
    // Jede Weiterleitung steht für sich; $server_port ist der Port dieses Servers.
    const std::string zusatz =
        "    location = /api/vl3d/port.vl3d { return 302 " + fremd + "; }\n"
        "    location = /api/vl3d/pfad.vl3d { return 302 /speicher/p1.vl3d; }\n"
        "    location = /api/vl3d/name.vl3d { return 302 http://localhost:$server_port/api/vl3d/p1.vl3d; }\n"
        "    location = /api/vl3d/schema.vl3d { return 302 https://127.0.0.1:$server_port/api/vl3d/p1.vl3d; }\n"
        "    location = /api/vl3d/punkte.vl3d { return 302 /api/vl3d/%2e%2e/speicher/p1.vl3d; }\n"
        "    location = /api/vl3d/zurueck.vl3d { return 301 /api/vl3d/../speicher/p1.vl3d; }\n"
        "    location = /api/vl3d/absolut.vl3d { return 302 http://127.0.0.1:$server_port/api/vl3d/neu/p1.vl3d; }\n"
        "    location = /api/vl3d/relativ.vl3d { absolute_redirect off; return 307 neu/p1.vl3d; }\n"
        "    location = /api/vl3d/kette.vl3d { return 308 /api/vl3d/absolut.vl3d; }\n"
        "    location = /api/vl3d/wechsel.vl3d { if (-f " + umleiten + ") { return 302 " + fremd + "; } }\n";
    haupt_ = std::make_unique<Nginx>(tmp_.pfad() / "haupt", std::nullopt, zusatz);
    for (const char* ort : {"api/vl3d/neu/p1.vl3d", "api/vl3d/wechsel.vl3d", "speicher/p1.vl3d"})
      ablegen(haupt_->www() / ort, datei_);
  }

  vl::test::TempOrdner tmp_;
  vltest::Bytes datei_;
  std::unique_ptr<Nginx> anderer_, haupt_;
};

// Abgelehnt schon beim Öffnen: nginx sieht nur die Anfrage, die weiterleitet, der andere Server nichts.
TEST_F(WeiterleitungTest, FremdeZieleWerdenAbgelehnt) {
  const struct {
    const char* was;
    const char* pfad;
  } faelle[] = {
      {"anderer Port", "/api/vl3d/port.vl3d"},
      {"Pfad außerhalb von /api/vl3d/", "/api/vl3d/pfad.vl3d"},
      {"anderer Name derselben Maschine", "/api/vl3d/name.vl3d"},
      {"anderes Schema", "/api/vl3d/schema.vl3d"},
      {"kodierte Punktabschnitte", "/api/vl3d/punkte.vl3d"},
      {"Punktabschnitte aus /api/vl3d/ heraus", "/api/vl3d/zurueck.vl3d"},
  };
  for (const auto& f : faelle) {
    SCOPED_TRACE(f.was);
    haupt_->protokollLeeren();
    anderer_->protokollLeeren();
    const auto v = vl::linkOeffnen(linkAuf(haupt_->adresse(f.pfad)));
    EXPECT_EQ(meldungVon(v), m::kFremdeWeiterleitung);
    std::vector<std::string> anfragen;
    for (const auto& z : haupt_->protokoll()) anfragen.push_back(z.pfad + " " + z.range);
    EXPECT_EQ(anfragen, std::vector<std::string>{std::string(f.pfad) + " bytes=0-0"});
    EXPECT_TRUE(anderer_->protokoll().empty());
  }
}

// Gefolgt wird auf demselben Server unter /api/vl3d/, absolut, relativ und über mehrere Stufen; jede
// Anfrage beginnt wieder bei der Adresse des Links.
TEST_F(WeiterleitungTest, ZieleAufDemselbenServerWerdenGefolgt) {
  const struct {
    const char* pfad;
    std::vector<std::string> weg;  // je Anfrage des Viewers
  } faelle[] = {
      {"/api/vl3d/absolut.vl3d", {"/api/vl3d/absolut.vl3d 302", "/api/vl3d/neu/p1.vl3d 206"}},
      {"/api/vl3d/relativ.vl3d", {"/api/vl3d/relativ.vl3d 307", "/api/vl3d/neu/p1.vl3d 206"}},
      {"/api/vl3d/kette.vl3d",
       {"/api/vl3d/kette.vl3d 308", "/api/vl3d/absolut.vl3d 302", "/api/vl3d/neu/p1.vl3d 206"}},
  };
  for (const auto& f : faelle) {
    SCOPED_TRACE(f.pfad);
    haupt_->protokollLeeren();
    const auto v = vl::linkOeffnen(linkAuf(haupt_->adresse(f.pfad)));
    ASSERT_TRUE(v.has_value()) << v.error();
    const vl::Eintrag& film = *(*v)->suche("video/L1.mp4");
    const auto offset = vl::datenOffset(**v, film);
    ASSERT_TRUE(offset.has_value()) << offset.error();
    const auto bytes = (*v)->quelle->lesen(*offset, film.groesse);
    ASSERT_TRUE(bytes.has_value()) << bytes.error();
    EXPECT_TRUE(std::equal(bytes->begin(), bytes->end(), datei_.begin() + static_cast<std::ptrdiff_t>(*offset)));
    // Öffnen (drei Anfragen), der lokale Kopf und der Film: fünfmal derselbe Weg.
    std::vector<std::string> erwartet;
    for (int i = 0; i < 5; ++i) erwartet.insert(erwartet.end(), f.weg.begin(), f.weg.end());
    EXPECT_EQ(pfade(haupt_->protokoll()), erwartet);
  }
}

// Leitet der Server erst mitten im Lesen fort, scheitert das Lesen, auch im Strom, und nichts
// erreicht den anderen Server; ohne Weiterleitung geht es weiter.
TEST_F(WeiterleitungTest, FremdesZielMittenImLesen) {
  const auto v = vl::linkOeffnen(linkAuf(haupt_->adresse("/api/vl3d/wechsel.vl3d")));
  ASSERT_TRUE(v.has_value()) << v.error();
  const vl::Eintrag& film = *(*v)->suche("video/L1.mp4");
  const auto offset = vl::datenOffset(**v, film);
  ASSERT_TRUE(offset.has_value()) << offset.error();
  vl::test::schreibe(tmp_.pfad() / "umleiten", "");
  EXPECT_EQ(meldungVon((*v)->quelle->lesen(*offset, 1000)), m::kFremdeWeiterleitung);
  std::uint8_t puffer[1000];
  const auto strom = (*v)->quelle->stromOeffnen(*offset, sizeof puffer);
  EXPECT_EQ(meldungVon(strom->lesen(puffer, sizeof puffer)), m::kFremdeWeiterleitung);
  EXPECT_TRUE(anderer_->protokoll().empty());
  fs::remove(tmp_.pfad() / "umleiten");
  EXPECT_TRUE((*v)->quelle->lesen(*offset, 1000).has_value());
}

}  // namespace
