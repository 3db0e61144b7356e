// kontext_test.cpp – der Anwendungskontext: Schalter, Befehlszeile, eingebettete Brücke mit passendem Hash.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "bruecke_skript.hpp"
#include "kontext.hpp"
#include "skript_hashes.hpp"

namespace vl::shell {
namespace {

// Builds the application context from argument lists and checks what it derives from them and what
// is embedded at build time. Each kontextBauen call stands alone, so two contexts can be compared
// directly.
TEST(Kontext, BefehlszeileUndAutomationsschalter) {
  const auto k = kontextBauen({"--automation", "-x", "Haltung 12.vl3d"});
  ASSERT_TRUE(k) << k.error();
  EXPECT_TRUE(k->automation);
  EXPECT_EQ(k->argumente, (std::vector<std::string>{"--automation", "-x", "Haltung 12.vl3d"}));
  EXPECT_EQ(k->zugangsSchluessel.size(), 32u);
  EXPECT_EQ(k->konfiguration.breite, 1400);
  EXPECT_EQ(k->konfiguration.minHoehe, 500);

  // --automatisch merely begins like the switch and must not turn automation on.
  const auto ohne = kontextBauen({"a.vl3d", "--automatisch"});
  ASSERT_TRUE(ohne);
  EXPECT_FALSE(ohne->automation);
  // The access key is drawn anew for each context, not fixed per process.
  EXPECT_NE(ohne->zugangsSchluessel, k->zugangsSchluessel);
}

TEST(Kontext, BrueckeIstDieDateiUndIhrHashPasst) {
  std::ifstream ein(VL_BRUECKE_QUELLE, std::ios::binary);
  std::stringstream datei;
  datei << ein.rdbuf();
  // Without this check a source file that failed to open would be compared as empty text.
  ASSERT_FALSE(datei.str().empty());
  const auto k = kontextBauen({});
  ASSERT_TRUE(k);
  EXPECT_EQ(k->brueckeSkript, datei.str());
  EXPECT_EQ(k->brueckeHash, skriptHash(datei.str()));
  // The hash constant must match the file too, or script and hash could drift apart.
  EXPECT_EQ(std::string(brueckeSkriptHash), skriptHash(datei.str()));
}

// Die Aktualisierung vergleicht mit der Fassung aus project(), nicht mit einer zweiten Abschrift.
TEST(Kontext, AktualisierungVergleichtMitDerFassungDesBaus) {
  const auto k = kontextBauen({});
  ASSERT_TRUE(k);
  EXPECT_EQ(updateEinstellungen(k->konfiguration).aktuelleVersion, VL_TEST_PROJEKTFASSUNG);
  EXPECT_EQ(kFassung, VL_TEST_PROJEKTFASSUNG);
}

}  // namespace
}  // namespace vl::shell
