// Zustandsdaten allein geöffnet: die Stammdaten kommen aus den Austauschdateien daneben, die ihre Objekte
// nennen, gleich in welchem Format; das Öffnen sagt, welche Datei es nahm.
#include <gtest/gtest.h>

#include "dwa_beispiel.hpp"
#include "isybau_beispiel.hpp"
#include "isybau_oeffnen.hpp"
#include "projekt_lesen.hpp"
#include "prozess.hpp"
#include "stammdaten_suche.hpp"

namespace vl::imp {
namespace {

namespace fs = std::filesystem;
using test::schreibe;

// Each test gets its own folder. The opened file has inspections of H1 and S2 but no master data
// for them; those lie next door in Stammdaten.xml, among neighbours that must be left out.
class ZustandAllein : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string stamm = test::schacht("S1", 32500000, 5700000, "101.00", "99.00") +
                              test::schacht("S2", 32500030, 5700000, "100.80", "98.70") +
                              test::haltung("H1", "S1", "S2", "99.00", "98.70", "B", "300", "");
    schreibe(ordner() / "Stammdaten.xml", test::dokument(test::kNs2013, "2013-02", "UTF-8", "Nord", stamm, ""));
    // The master data argument is empty, so H1 and S2 appear here by name alone, through their
    // inspections.
    schreibe(ordner() / "Zustandsdaten.xml",
             test::dokument(test::kNs2013, "2013-02", "UTF-8", "Nord", "",
                            test::inspektion("H1", "O", "30.00", "S1", "S2", test::zustand("4.00", "", "BAB", "")) +
                                test::schachtInspektionMit("S2", "2024-04-03", test::knotenZustand("0.50", "", "DAB", ""))));
    // Daneben: Stammdaten anderer Objekte (DWA-M 150), eine Datei, die keine Austauschdatei ist, ein Foto.
    using namespace test::dwa;
    schreibe(ordner() / "Nachbar.xml",
             dokument("UTF-8", knoten("X1", f("KG201", "1,0") + f("KG202", "2,0")) +
                                   test::dwa::haltung("X9", "X1", "X2", "", geo("H", punkt("1", "2", "") + punkt("3", "4", "")))));
    // Contains the text H1, so a plain text search for the name would wrongly pick this file.
    schreibe(ordner() / "notiz.xml", "<?xml version=\"1.0\"?><Notiz>H1</Notiz>");
    schreibe(ordner() / "f1.jpg", "JPEG");
  }
  fs::path ordner() const { return tmp_.pfad() / "export"; }
  test::TempOrdner tmp_;
};

TEST_F(ZustandAllein, NurDieDateiDieDieObjekteNennt) {
  const auto gefunden = stammdatenImOrdner(ordner() / "Zustandsdaten.xml");
  // ASSERT rather than EXPECT, since gefunden[0] below needs an element.
  ASSERT_EQ(gefunden.size(), 1u);
  EXPECT_EQ(gefunden[0].datei.filename(), "Stammdaten.xml");
  // S1 is in Stammdaten.xml as well but has no inspection of its own, so it doesn't count.
  EXPECT_EQ(gefunden[0].genannt, 2u);  // H1 und S2
  // Stammdaten selbst brauchen nichts von daneben.
  EXPECT_TRUE(stammdatenImOrdner(ordner() / "Stammdaten.xml").empty());
}

TEST_F(ZustandAllein, OeffnenNimmtDieStammdatenDazuUndSagtEs) {
  std::vector<std::string> zeilen;
  // The cache lies beside the export folder, not in it, so files written there don't join the
  // neighbours being searched.
  const auto p = projektImCache(ordner() / "Zustandsdaten.xml", tmp_.pfad() / "cache",
                                [&](const std::string& z) { zeilen.push_back(z); });
  ASSERT_TRUE(p) << p.error();
  // Looked up among the collected lines, so other messages may come before or after it.
  EXPECT_NE(std::find(zeilen.begin(), zeilen.end(),
                      "Import: Stammdaten aus Stammdaten.xml (nennt 2 der inspizierten Objekte ohne eigene Stammdaten)"),
            zeilen.end());
  const auto projekt = test::projektJson(p->datei);
  const auto& h1 = test::objekt(projekt["leitungen"], "H1");
  // Pipe and inspection come from different files: the source named here stays the opened one,
  // although H1 itself was taken from Stammdaten.xml.
  EXPECT_EQ(h1["inspektionen"][0]["quelle"], "Zustandsdaten.xml (ISYBAU-XML 2013)");
  EXPECT_EQ(h1["feststellungen"][0]["code"], "BAB");
  EXPECT_EQ(test::objekt(projekt["schaechte"], "S2")["inspektionen"].size(), 1u);
  EXPECT_EQ(projekt["leitungen"].size(), 1u);  // nichts aus Nachbar.xml
}

}  // namespace
}  // namespace vl::imp
