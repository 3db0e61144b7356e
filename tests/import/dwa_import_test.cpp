// DWA-M 150 von der XML bis zur Projektdatei: Knoten, Haltungen, Anschlussleitungen, Inspektionen,
// Schachtinspektionen, Zahlen mit Komma und Punkt, beide Koordinaten- und Datumsformen, Ablehnungen.
#include <gtest/gtest.h>

#include "dwa_beispiel.hpp"
#include "dwa_lesen.hpp"
#include "isybau_beispiel.hpp"
#include "isybau_import.hpp"
#include "projekt_lesen.hpp"
#include "prozess.hpp"

namespace vl {
namespace {

namespace fs = std::filesystem;
using json = nlohmann::json;
using namespace test::dwa;
using test::schreibe;

// Four nodes, each giving its position in a different way: S1 through geometry objects with
// decimal commas, S2 through plain fields with decimal points, S3 through the east/north pair, and
// A1 as a mere connection point without heights. The expected numbers in the tests below are
// derived from these values, so a change here moves them too.
std::string knotenSaetze() {
  // One manhole finding that fills depth, code, clock position, film time, photo, area and class.
  // The photo name is in lower case, while the fixture stores the file in upper case.
  const std::string s1Befunde =
      zeile("KZ", f("KZ001", "1,20") + f("KZ002", "DAB") + f("KZ014", "A") + f("KZ006", "3") + f("KZ008", "00:00:42") +
                      f("KZ009", "s1_riss.jpg") + f("KZ013", "C") + f("KZ206", "2"));
  return knoten("S1", f("KG305", "S") + f("KG211", "2,50") + f("KG308", "1000"),
                geo("D", "<GP>" + f("GP002", "GK") + f("GP003", "3512345,10") + f("GP004", "5700100,20") + f("GP007", "100,50") +
                               f("GP010", "NHN") + "</GP>") + geo("B", punkt("3512345,10", "5700100,20", "98,00")) +
                    inspektion("KI", f("KI104", "01.02.2023") + f("KI111", "Kanal-Prüf GmbH") + f("KI116", "S1.mpg"), s1Befunde)) +
         knoten("S2", f("KG201", "3512375.1") + f("KG202", "5700100.2") + f("KG204", "100.30") + f("KG209", "97.70")) +
         knoten("S3", f("KG305", "S") + f("KG211", "2,90"), geo("D", punkt("3512375,1", "5700140,2", "100,10", true))) +
         knoten("A1", f("KG305", "A") + f("KG201", "3512375,1") + f("KG202", "5700112,2"));
}

// One sewer with three inspections, deliberately not in order of date: 2024-04-02 at 10:40, then
// 2019-10-11, then 2024-04-02 at 08:15. The importer has to sort them itself.
std::string h1() {
  // The run from above ends early with BDC at 12.3, and its film time 00:01:05 becomes 65 seconds.
  const std::string heuteOben = zeile("HZ", f("HZ001", "0,0") + f("HZ002", "BCD")) +
                                zeile("HZ", f("HZ001", "12,3") + f("HZ002", "BDC") + f("HZ008", "00:01:05"));
  // Five records but only four findings: A01 at 3.0 and B01 at 9.0 are the start and end of one
  // continuous defect. The padded remark checks that blanks are trimmed.
  const std::string heuteUnten =
      zeile("HZ", f("HZ001", "0.0") + f("HZ002", "BCD")) +
      zeile("HZ", f("HZ001", "3,0") + f("HZ002", "BBA") + f("HZ005", "A01") + f("HZ006", "6") + f("HZ003", "10")) +
      zeile("HZ", f("HZ001", "7,5") + f("HZ002", "BAB") + f("HZ003", "1") + f("HZ011", "J") + f("HZ208", "3") +
                      f("HZ010", "  Riss längs  ")) +
      zeile("HZ", f("HZ001", "9.0") + f("HZ002", "BBA") + f("HZ005", "B01")) +
      zeile("HZ", f("HZ001", "17,7") + f("HZ002", "BCE"));
  // Has neither BCE nor BDC, so the inspected length must fall back to the 30,00 in HG310. It
  // carries two classes, 1 and 4, to show which one wins.
  const std::string alt = zeile("HZ", f("HZ001", "4,0") + f("HZ002", "BAJ") + f("HZ206", "1") + f("HZ207", "4"));
  // The axis points carry no heights, so those of the ends must come from HG204 and HG209. Commas
  // and points are mixed on purpose.
  return haltung("H1", "S1", "S2",
                 f("HG102", "Mühlweg") + f("HG301", "K") + f("HG302", "S") + f("HG303", "1974") + f("HG304", "Stz") +
                     f("HG305", "0") + f("HG307", "300") + f("HG310", "30,00") + f("HG311", "10,0") + f("HG204", "98,00") +
                     f("HG209", "97,70"),
                 geo("H", punkt("3512345,10", "5700100,20", "") + punkt("3512360,1", "5700098,2", "") +
                              punkt("3512375.1", "5700100.2", "")) +
                     inspektion("HI", f("HI101", "G") + f("HI102", "U") + f("HI104", "02.04.2024") + f("HI105", "10:40"),
                                heuteUnten) +
                     inspektion("HI", f("HI101", "I") + f("HI104", "2019-10-11"), alt) +
                     inspektion("HI", f("HI101", "I") + f("HI104", "2024-04-02") + f("HI105", "08:15") +
                                          f("HI112", "K. Brandt") + f("HI005", "EN13508") + f("HI116", "H1_oben.mpg"),
                                heuteOben));
}

// H2 has no geometry of its own and no HG307. L1 brings its own geometry and names H1 as its main
// sewer; L2 has only its two nodes, A1 and S2, and names no sewer.
std::string h2UndAnschluesse() {
  return haltung("H2", "S2", "S3", f("HG304", "B") + f("HG306", "200"),
                 inspektion("HI", f("HI102", "O") + f("HI104", "05.05.2023"),
                            zeile("HZ", f("HZ001", "2,0") + f("HZ002", "BAJ") + f("HZ011", "1")) +
                                zeile("HZ", f("HZ001", "30,0") + f("HZ002", "BCE")))) +
         haltung("L1", "", "", f("HG006", "A") + f("HG007", "15,0") + f("HG009", "3") + f("HG012", "H1") + f("HG304", "PVC"),
                 geo("H", punkt("3512360,0", "5700110,0", "99,5") + punkt("3512360,0", "5700100,2", "98,2"))) +
         haltung("L2", "A1", "S2", f("HG006", "A"));
}

// Imports the sample anew for each test and keeps the report and the parsed project. The tests
// only read these two, so none depends on another.
class DwaImport : public ::testing::Test {
 protected:
  void SetUp() override {
    // The bytes must match the encoding declared in the header; the umlauts in street, company and
    // remark would show a wrong conversion.
    schreibe(xml(), test::latin1(dokument("ISO-8859-1", knotenSaetze() + h1() + h2UndAnschluesse())));
    // Placed in a subfolder and with different letter case, so the photo is found only if the
    // search descends and ignores case.
    schreibe(tmp_.pfad() / "medien" / "Fotos" / "S1_RISS.JPG", "JPEG");
    auto b = imp::austauschImportieren({{xml()}, tmp_.pfad() / "medien", ziel(), {}});
    // A fatal failure here ends the set-up before the result is dereferenced, and GoogleTest then
    // skips the test body.
    ASSERT_TRUE(b) << b.error();
    bericht_ = *b;
    projekt_ = test::projektJson(ziel());
  }
  fs::path xml() const { return tmp_.pfad() / "Kanal Süd.xml"; }
  fs::path ziel() const { return tmp_.pfad() / "p.vl3d"; }
  // Returns a reference into `projekt_`, valid as long as the fixture lives.
  const json& leitung(const std::string& id) const { return test::objekt(projekt_["leitungen"], id); }
  const json& schacht(const std::string& name) const { return test::objekt(projekt_["schaechte"], name); }
  test::TempOrdner tmp_;
  imp::ImportBericht bericht_;
  json projekt_;
};

// Compares the counts in the report with what the sample holds, then the origin data in the
// project file.
TEST_F(DwaImport, ZaehltWasDieDateiHat) {
  EXPECT_TRUE(imp::istAustauschDatei(xml()));
  EXPECT_EQ(bericht_.leitungen, 2u);
  EXPECT_EQ(bericht_.anschlussleitungen, 2u);
  EXPECT_EQ(bericht_.schaechte, 3u);  // A1 ist ein Anschlusspunkt
  // Three inspections of H1 and one of H2.
  EXPECT_EQ(bericht_.rohrInspektionen, 4u);
  EXPECT_EQ(bericht_.schachtInspektionen, 1u);
  // Summands in this order: H1 from above, H1 from below, H1 from 2019, H2.
  EXPECT_EQ(bericht_.feststellungen, 2u + 4u + 1u + 2u);  // Streckenschaden A01/B01 als eine
  EXPECT_EQ(bericht_.schachtFeststellungen, 1u);
  EXPECT_EQ(bericht_.fotos, 1u);
  EXPECT_EQ(projekt_["herkunft"]["format"], "DWA-M 150");
  EXPECT_EQ(projekt_["herkunft"]["version"], "04-2010");
  EXPECT_EQ(projekt_["herkunft"]["crsLage"], "Gauß-Krüger");  // GP002 und GP010 des ersten Punkts
  EXPECT_EQ(projekt_["herkunft"]["crsHoehe"], "m ü. NHN");
}

// Three ways of writing a manhole must end in the same local coordinates.
TEST_F(DwaImport, SchaechteAusGeometrieOderFeldernMitKommaUndPunkt) {
  // Ursprung: Mitte der Lagepunkte auf 100 m (3512400 | 5700100), Höhe Median der Deckel (100,3).
  struct Fall {
    std::string name;
    std::array<double, 3> mitte;
    double sohle, radius;
  };
  // Worked through for S1: 3512345.10 − 3512400 = −54.9, 5700100.20 − 5700100 = 0.2, cover 100.50
  // − 100.30 = 0.2, bottom 98.00 − 100.30 = −2.3, and 1000 mm across gives a radius of 0.5 m. For
  // S3 the bottom is 100.10 − 2.90 − 100.30 = −3.1. S2 and S3 state no size and get the same
  // radius.
  const Fall faelle[] = {
      {"S1", {-54.9, 0.2, 0.2}, -2.3, 0.5},  // Deckel „D“ und Sohle „B“ mit Komma, Schachtlänge 1000 mm
      {"S2", {-24.9, 0.2, 0.0}, -2.6, 0.5},  // KG201/KG202/KG204 und KG209 mit Punkt
      {"S3", {-24.9, 40.2, -0.2}, -3.1, 0.5},  // Ost-/Nordwert GP005/GP006, Sohle = Deckel − KG211
  };
  for (const auto& fall : faelle) {
    SCOPED_TRACE(fall.name);
    const json& s = schacht(fall.name);
    // Subtracting coordinates in the millions leaves rounding errors, hence the tolerance; the
    // radius 0.5 can be compared exactly.
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(s["mitte"][i].get<double>(), fall.mitte[i], 1e-6) << s.dump();
    EXPECT_NEAR(s["sohle"].get<double>(), fall.sohle, 1e-6);
    EXPECT_EQ(s["radius"], fall.radius);
  }
  // The depth is a length, so the height reference is not subtracted from it.
  EXPECT_EQ(schacht("S1")["schachttiefe"], 2.5);
}

// Follows H1 through master data, order of inspections, direction of the axis and inspected
// lengths.
TEST_F(DwaImport, HaltungMitAchseStammdatenUndAllenInspektionen) {
  const json& h = leitung("H1");
  EXPECT_EQ(h["material"], "Steinzeug");
  EXPECT_EQ(h["dn"], 300.0);
  // Compares the whole object, so an additional key fails as well. The bottom heights stay
  // absolute here (98.0 and 97.7), unlike those in the axis.
  EXPECT_EQ(h["stammdaten"], (json{{"strasse", "Mühlweg"}, {"schachtOben", "S1"}, {"schachtUnten", "S2"},
                                    {"sohleOben", 98.0}, {"sohleUnten", 97.7}, {"gefaelle", 10.0}, {"baujahr", "1974"},
                                    {"kanalart", "Freispiegelkanal"}, {"nutzung", "Schmutzwasser"},
                                    {"profil", "Kreisprofil"}}));
  // Jüngste zuerst: gleicher Tag, spätere Uhrzeit vorn; „DD.MM.YYYY“ und „YYYY-MM-DD“ gleich gelesen.
  const json& i = h["inspektionen"];
  // Fatal, because the following lines index up to the third inspection.
  ASSERT_EQ(i.size(), 3u);
  EXPECT_EQ(i[0]["datum"], "2024-04-02");
  EXPECT_EQ(i[0]["uhrzeit"], "10:40");
  EXPECT_EQ(i[1]["datum"], "2024-04-02");
  EXPECT_EQ(i[1]["uhrzeit"], "08:15");
  EXPECT_EQ(i[2]["datum"], "2019-10-11");
  // Die jüngste lief von unten (HI102 „U“): die Achse beginnt an S2, die Teile von oben laufen gegen sie.
  EXPECT_EQ(h["fliessrichtung"], "gegen");
  // S2 lies at 3512375.1 − 3512400 = −24.9 and S1 at −54.9; the file lists the points from S1 to
  // S2, so the importer has turned them round.
  EXPECT_NEAR(h["achse"][0][0].get<double>(), -24.9, 1e-6);
  EXPECT_NEAR(h["achse"][2][0].get<double>(), -54.9, 1e-6);
  // The first point takes the lower bottom height from HG209, since the axis now starts at S2.
  EXPECT_NEAR(h["achse"][0][2].get<double>(), 97.7 - 100.3, 1e-6);
  ASSERT_EQ(h["achse"].size(), 3u);
  // The key may be missing, which counts as false. The two older inspections have no HI102 and are
  // treated as run from above, hence against this axis.
  EXPECT_FALSE(i[0].value("gegenAchse", false));
  EXPECT_TRUE(i[1].value("gegenAchse", false));
  EXPECT_TRUE(i[2].value("gegenAchse", false));
  // Länge: Station des Endes (BCE/BDC), sonst HG310.
  EXPECT_EQ(i[0]["inspektionslaenge"], 17.7);
  EXPECT_EQ(i[1]["inspektionslaenge"], 12.3);
  // The 2019 run has no end record, so it takes the length of the sewer.
  EXPECT_EQ(i[2]["inspektionslaenge"], 30.0);
  EXPECT_EQ(i[1]["untersucher"], "K. Brandt");
  EXPECT_EQ(i[1]["kodiersystem"], "DIN EN 13508-2/DWA-M 149-2:2011-08");
  EXPECT_EQ(i[1]["quelle"], "Kanal Süd.xml (DWA-M 150 04-2010)");
  // Index 1 is the BDC record with the counter 00:01:05.
  EXPECT_EQ(i[1]["feststellungen"][1]["xmlZeitSek"], 65.0);
  // The findings at the sewer itself repeat those of the newest inspection.
  EXPECT_EQ(h["feststellungen"], i[0]["feststellungen"]);
}

// Checks how single fields combine into a finding: the range from two records, the generated text
// and the class.
TEST_F(DwaImport, FeststellungenMitStreckeKlasseUndVerbindung) {
  const json& f = leitung("H1")["inspektionen"][0]["feststellungen"];
  ASSERT_EQ(f.size(), 4u);
  EXPECT_EQ(f[1]["code"], "BBA");
  // The end station comes from the B01 record at 9.0, which does not appear as a finding of its
  // own.
  EXPECT_EQ(f[1]["stationBis"], 9.0);
  // The clock position is a list even with a single value.
  EXPECT_EQ(f[1]["uhr"], json::array({6}));
  EXPECT_EQ(f[1]["einheit1"], "%");
  EXPECT_EQ(f[1]["text"], "Wurzeln, Querschnittsverminderung 10 %, 6 Uhr");
  // HZ011 ist die Verbindung, nie eine Klasse; die Klasse kommt aus HZ206–HZ208.
  EXPECT_EQ(f[2]["text"], "Rissbildung, Rissbreite 1 mm, an Verbindung, Zustandsklasse 3 – Riss längs");
  // Class 3 corresponds to the letter C; elsewhere in these tests 1 gives A and 2 gives B.
  EXPECT_EQ(f[2]["zustandsklasse"], 3);
  EXPECT_EQ(f[2]["klasse"], "C");
  const json& alt = leitung("H1")["inspektionen"][2]["feststellungen"][0];
  // The lower number is the more severe, so 1 wins over 4.
  EXPECT_EQ(alt["zustandsklasse"], 1);  // die schwerste von HZ206 = 1 und HZ207 = 4
  EXPECT_EQ(alt["klasse"], "A");
  const json& h2 = leitung("H2");
  EXPECT_EQ(h2["feststellungen"][0]["text"], "Verschobene Verbindung, an Verbindung");
  // The "1" in HZ011 of H2 looks like a class but must not create one.
  EXPECT_FALSE(h2["feststellungen"][0].contains("klasse"));
  EXPECT_FALSE(h2["feststellungen"][0].contains("zustandsklasse"));
  EXPECT_EQ(h2["fliessrichtung"], "mit");  // HI102 „O“: ab Schacht oben
  EXPECT_EQ(h2["dn"], 200.0);              // ohne HG307 die Breite HG306
  EXPECT_EQ(h2["material"], "Beton");
}

// Traces the single KZ record of S1 into the project file, including photo and film time.
TEST_F(DwaImport, SchachtinspektionMitFotoUndFilmzeit) {
  const json& i = schacht("S1")["inspektionen"];
  ASSERT_EQ(i.size(), 1u);
  EXPECT_EQ(i[0]["datum"], "2023-02-01");
  EXPECT_EQ(i[0]["firma"], "Kanal-Prüf GmbH");
  const json& f = i[0]["feststellungen"][0];
  EXPECT_EQ(f["tiefe"], 1.2);
  EXPECT_EQ(f["code"], "DAB");
  EXPECT_EQ(f["bereich"], "Schachtaufbau");
  // The path uses the spelling of the file on disk, not the s1_riss.jpg from the XML.
  EXPECT_EQ(f["foto"], "fotos/S1_RISS.JPG");
  EXPECT_EQ(f["xmlZeit"], "00:00:42");
  // The counter is kept twice, as the original text and as seconds.
  EXPECT_EQ(f["xmlZeitSek"], 42.0);
  EXPECT_EQ(f["klasse"], "B");
  // The text is assembled from the fields, so a change in wording or order of its parts shows up
  // here.
  EXPECT_EQ(f["text"], "Rissbildung, Charakterisierung A, 3 Uhr, Bereich Schachtaufbau, Zustandsklasse 2");
}

TEST_F(DwaImport, AnschlussleitungenMitUndOhneEigeneGeometrie) {
  const json& l1 = leitung("L1");
  EXPECT_EQ(l1["art"], "anschluss");
  // Sewer, station and clock position come from HG012, HG007 and HG009.
  EXPECT_EQ(l1["anschlussAn"], (json{{"leitung", "H1"}, {"station", 15.0}, {"uhr", 3}}));
  // First geometry point of L1: 5700110.0 − 5700100 = 10.0.
  EXPECT_NEAR(l1["achse"][0][1].get<double>(), 10.0, 1e-6);
  EXPECT_EQ(l1["material"], "Polyvinylchlorid");
  const json& l2 = leitung("L2");
  EXPECT_EQ(l2["art"], "anschluss");
  // Without own geometry the line starts at its upper node: 5700112.2 − 5700100 = 12.2.
  EXPECT_NEAR(l2["achse"][0][1].get<double>(), 12.2, 1e-6);  // am Anschlusspunkt A1
  // L2 names no main sewer, and the importer must not invent one from its position.
  EXPECT_FALSE(l2.contains("anschlussAn"));
}

// vl-serve erkennt die Datei an ihrem Inhalt, nicht an der Endung, und meldet die Zusammenfassung.
TEST_F(DwaImport, VlServeErkenntDieDateiAmInhalt) {
  const fs::path daten = tmp_.pfad() / "export.dat", err = tmp_.pfad() / "err.txt";
  // Same bytes under an extension that says nothing about the format.
  fs::copy_file(xml(), daten);
  {
    // The cache directory lies in the temporary folder, so no conversion from an earlier run can
    // answer and the user's own cache stays untouched. `exec` replaces the shell, so the started
    // process is vl-serve itself. Its messages go into a file that is read after the block.
    test::Dienst dienst({"/bin/sh", "-c",
                         "XDG_CACHE_HOME='" + (tmp_.pfad() / "cache").string() + "' exec " + VL_SERVE + " --port 0 '" +
                             daten.string() + "' 2>'" + err.string() + "'"});
    ASSERT_TRUE(dienst.ersteZeile().starts_with("http://127.0.0.1:")) << test::dateiText(err);
    // The request waits for the conversion, hence the generous time limit. curl appends the status
    // code on a line of its own, which the next check looks for.
    const auto index = test::ausfuehren("curl -s --max-time 60 -w '\\n%{http_code}' '" + dienst.ersteZeile() + "vl/index'");
    EXPECT_TRUE(index.aus.ends_with("\n200")) << index.aus << test::dateiText(err);
    EXPECT_NE(index.aus.find(R"("name":"export.dat")"), std::string::npos) << index.aus;
  }
  // Read after `dienst` has been destroyed at the end of the block.
  const std::string meldungen = test::dateiText(err);
  // The line break belongs to the pattern: without it "2" would also match "20".
  for (const char* zeile : {"Import: Leitungen: 2\n", "Import: Anschlussleitungen: 2\n", "Import: Rohrinspektionen: 4\n",
                            "Import: Schachtinspektionen: 1\n", "Import: Schachtfeststellungen: 1\n"})
    EXPECT_NE(meldungen.find(zeile), std::string::npos) << zeile << meldungen;
}

// Stammdaten als DWA-M 150, Zustandsdaten als ISYBAU: eine Haltung, zwei Formate.
TEST(DwaMitIsybau, StammUndZustandInVerschiedenenFormaten) {
  test::TempOrdner tmp;
  schreibe(tmp.pfad() / "stamm.xml", dokument("UTF-8", knotenSaetze() + haltung("H1", "S1", "S2", f("HG304", "B"))));
  schreibe(tmp.pfad() / "zustand.xml",
           test::dokument(test::kNs2013, "2013-02", "UTF-8", "X", "",
                          test::inspektion("H1", "O", "30.00", "S1", "S2", test::zustand("5.00", "", "BAB", ""))));
  // The condition file is passed first, so the sewer is met there before its master data are read.
  const auto b = imp::austauschImportieren({{tmp.pfad() / "zustand.xml", tmp.pfad() / "stamm.xml"}, std::nullopt,
                                            tmp.pfad() / "p.vl3d", {}});
  ASSERT_TRUE(b) << b.error();
  const json p = test::projektJson(tmp.pfad() / "p.vl3d");
  // DWA-M 150 is named first although the ISYBAU file leads the call.
  EXPECT_EQ(p["herkunft"]["format"], "DWA-M 150, ISYBAU-XML");
  const json& h1 = test::objekt(p["leitungen"], "H1");
  // The material can come only from the DWA file, the inspection checked below only from the
  // ISYBAU file: both records were merged into one sewer.
  EXPECT_EQ(h1["material"], "Beton");
  ASSERT_EQ(h1["inspektionen"].size(), 1u);
  EXPECT_EQ(h1["inspektionen"][0]["quelle"], "zustand.xml (ISYBAU-XML 2013)");
  EXPECT_EQ(h1["feststellungen"][0]["code"], "BAB");
  // The manhole inspection from the DWA file survives the merge.
  EXPECT_EQ(test::objekt(p["schaechte"], "S1")["inspektionen"].size(), 1u);
}

// Stamm- und Zustandsdaten in zwei DWA-M-150-Dateien: die Zustandsdatei wiederholt Knoten und Haltung
// nur mit ihrem Namen; das nimmt den Stammdaten nichts, in welcher Reihenfolge auch immer gelesen.
TEST(DwaGetrennt, ZustandsdateiNimmtDenStammdatenNichts) {
  test::TempOrdner tmp;
  // Holds everything that must survive: three axis points, material, street and the complete
  // nodes.
  schreibe(tmp.pfad() / "stamm.xml", dokument("UTF-8", knotenSaetze() + haltung("H1", "S1", "S2", f("HG304", "B") + f("HG102", "Mühlweg"),
                                                                              geo("H", punkt("3512345,1", "5700100,2", "98,0") +
                                                                                           punkt("3512360,1", "5700098,2", "") +
                                                                                           punkt("3512375,1", "5700100,2", "97,7")))));
  // Names S1 and H1 without any master data and adds one inspection to each.
  schreibe(tmp.pfad() / "zustand.xml",
           dokument("UTF-8", knoten("S1", "", inspektion("KI", f("KI104", "2024-04-03"), zeile("KZ", f("KZ001", "0,5") + f("KZ002", "DAB")))) +
                                 haltung("H1", "S1", "S2", "",
                                         inspektion("HI", f("HI104", "2024-04-02"), zeile("HZ", f("HZ001", "5,0") + f("HZ002", "BAB"))))));
  // Runs both orders, so neither "first wins" nor "last wins" with empty values could pass.
  for (const bool stammZuerst : {true, false}) {
    SCOPED_TRACE(stammZuerst);
    // Each order gets its own target, so the second run cannot be judged by the first one's file.
    const fs::path ziel = tmp.pfad() / (stammZuerst ? "a.vl3d" : "b.vl3d");
    std::vector<fs::path> dateien = {tmp.pfad() / "stamm.xml", tmp.pfad() / "zustand.xml"};
    if (!stammZuerst) std::swap(dateien[0], dateien[1]);
    const auto b = imp::austauschImportieren({dateien, std::nullopt, ziel, {}});
    ASSERT_TRUE(b) << b.error();
    const json p = test::projektJson(ziel);
    const json& h1 = test::objekt(p["leitungen"], "H1");
    EXPECT_EQ(h1["achse"].size(), 3u);  // die Geometrie der Stammdaten
    EXPECT_EQ(h1["material"], "Beton");
    EXPECT_EQ(h1["stammdaten"]["strasse"], "Mühlweg");
    EXPECT_EQ(h1["inspektionen"].size(), 1u);
    const json& s1 = test::objekt(p["schaechte"], "S1");
    // 3512345.1 − 3512400, the same position as with the master file alone.
    EXPECT_NEAR(s1["mitte"][0].get<double>(), -54.9, 1e-6);
    EXPECT_EQ(s1["schachttiefe"], 2.5);
    EXPECT_EQ(s1["inspektionen"].size(), 2u);  // die der Stammdatei und die der Zustandsdatei
  }
}

// Ohne Sohlhöhen der Haltung und des einen Schachts: das Ende liegt auf der Sohle des anderen, nie auf
// der Deckelhöhe, die der Lagepunkt des Schachts trägt.
TEST(DwaOhneSohle, HaltungLiegtNichtAufDemDeckel) {
  test::TempOrdner tmp;
  // S1 has its cover at 100.5 and a depth of 2.5, so its bottom lies at 98.0. S2 states only its
  // cover at 100.3, and H1 states no heights.
  schreibe(tmp.pfad() / "a.xml",
           dokument("UTF-8", knoten("S1", f("KG201", "3512345,0") + f("KG202", "5700100,0") + f("KG204", "100,5") + f("KG211", "2,5")) +
                                 knoten("S2", f("KG201", "3512375,0") + f("KG202", "5700100,0") + f("KG204", "100,3")) +
                                 haltung("H1", "S1", "S2", "")));
  const auto b = imp::austauschImportieren({{tmp.pfad() / "a.xml"}, std::nullopt, tmp.pfad() / "p.vl3d", {}});
  ASSERT_TRUE(b) << b.error();
  const json p = test::projektJson(tmp.pfad() / "p.vl3d");
  const json& achse = test::objekt(p["leitungen"], "H1")["achse"];
  // Höhenbezug 100,5 (der obere der zwei Deckel); die Sohle von S1 liegt 2,5 m darunter, auch an S2.
  EXPECT_NEAR(achse[0][2].get<double>(), -2.5, 1e-6);
  // Had the end taken the cover of S2, −0.2 would stand here (100.3 − 100.5).
  EXPECT_NEAR(achse[1][2].get<double>(), -2.5, 1e-6);
  // The manhole without a bottom height receives the same value, so sewer and manhole meet.
  EXPECT_NEAR(test::objekt(p["schaechte"], "S2")["sohle"].get<double>(), -2.5, 1e-6);
}

TEST(DwaFelder, DatumUndVideozaehler) {
  // Both notations give the ISO form, and a time after the date is cut off. Days and months need
  // two digits: "1.2.2023" is rejected rather than guessed.
  const std::pair<std::string, std::optional<std::string>> daten[] = {
      {"01.02.2023", "2023-02-01"}, {"2023-02-01", "2023-02-01"}, {"2023-02-01T10:00", "2023-02-01"},
      {"1.2.2023", std::nullopt},   {"gestern", std::nullopt},    {"", std::nullopt}};
  for (const auto& [text, erwartet] : daten) EXPECT_EQ(imp::dwaDatum(text), erwartet) << text;
  // The number of parts decides: one is seconds, two minutes and seconds, three add hours. A
  // fourth counts frames at 25 per second, so 01:00:00:10 gives 3600 + 10/25 = 3600.4. Minute 61,
  // five parts and empty parts give no value.
  const std::pair<std::string, std::optional<double>> zaehler[] = {
      {"00:01:05", 65.0}, {"01:00:00:10", 3600.4}, {"02:30", 150.0}, {"75", 75.0}, {"12,5", 12.5},
      {"00:61:00", std::nullopt}, {"1:2:3:4:5", std::nullopt}, {"abc", std::nullopt}, {"", std::nullopt}, {":", std::nullopt}};
  for (const auto& [text, erwartet] : zaehler) {
    SCOPED_TRACE(text);
    const auto s = imp::dwaVideoSekunden(text);
    // Must hold before both sides are dereferenced in the next line.
    ASSERT_EQ(s.has_value(), erwartet.has_value());
    if (s) EXPECT_NEAR(*s, *erwartet, 1e-9);
  }
}

// Jede Ablehnung mit genauer Meldung, und keine Ausgabedatei.
TEST(DwaAblehnung, KlareMeldungUndKeineDatei) {
  // Four files that fail at different stages: missing head, malformed XML, truncated XML, and a
  // readable document without any position.
  test::TempOrdner tmp;
  const std::string ganz = dokument("UTF-8", knotenSaetze() + h1());
  const fs::path ohneKopf = tmp.pfad() / "ohne_kopf.xml", kaputt = tmp.pfad() / "kaputt.xml",
                 abgebrochen = tmp.pfad() / "abgebrochen.xml", ohneLage = tmp.pfad() / "ohne_lage.xml";
  schreibe(ohneKopf, "<?xml version=\"1.0\"?>\n<DATA>\n<KG><KG001>S1</KG001></KG>\n</DATA>\n");
  // The closing tag does not match its opening tag in the fourth line, the number the message has
  // to name.
  schreibe(kaputt, "<?xml version=\"1.0\"?>\n<DATA>\n<FD><FD001>04-2010</FD001></FD>\n<KG><KG001>S1</KG002></KG>\n</DATA>\n");
  // Cut after two thirds, so the head is intact and the error comes only later in the file.
  schreibe(abgebrochen, ganz.substr(0, ganz.size() * 2 / 3));
  // Correct in form, but X1 and X2 are not defined anywhere and H9 has no geometry.
  schreibe(ohneLage, dokument("UTF-8", haltung("H9", "X1", "X2", f("HG304", "B"))));
  const std::string weder = " ist weder eine ISYBAU-XML-Datei (Wurzel „Identifikation“ im Namensraum "
                            "http://www.ofd-hannover.la/Identifikation oder http://www.bfr-abwasser.de) noch eine "
                            "DWA-M-150-Datei (Wurzel „DATA“ mit dem Kopf „FD“, der in FD001 die Fassung nennt)";
  // An empty message means that only the beginning of the text is compared.
  const std::pair<fs::path, std::string> faelle[] = {
      {ohneKopf, ohneKopf.string() + weder},
      {kaputt, kaputt.string() + " ist kein gültiges XML (Zeile 4)"},
      {abgebrochen, ""},  // die Zeile hängt davon ab, wo abgebrochen wurde
      {ohneLage, "Keine Haltung mit Lage in den Austauschdaten (weder Kantengeometrie noch Schächte mit Koordinaten) – "
                 "es gibt nichts zu zeigen"},
  };
  const fs::path ziel = tmp.pfad() / "x.vl3d";
  for (const auto& [datei, meldung] : faelle) {
    SCOPED_TRACE(datei.string());
    // Starts the real program, so exit code and output are checked together with the import.
    const auto lauf = test::ausfuehren(std::string(VL3D_IMPORT) + " -o '" + ziel.string() + "' '" + datei.string() + "'");
    EXPECT_EQ(lauf.exitCode, 1);
    // Drops the first line of stderr, which is progress output. If there is no line break, `npos +
    // 1` wraps to 0 and the whole text is compared.
    const std::string fehler = lauf.err.substr(lauf.err.find('\n') + 1);
    if (meldung.empty()) EXPECT_TRUE(fehler.starts_with(datei.string() + " ist kein gültiges XML (Zeile ")) << fehler;
    else EXPECT_EQ(fehler, meldung + "\n");
    // All cases share this target, so a file left by one of them would also fail the later ones.
    EXPECT_FALSE(fs::exists(ziel));
    // Das kleine kaputte Dokument liest der Parser vorab ganz: der Fehler kommt vor der Wurzel.
    EXPECT_EQ(imp::istAustauschDatei(datei), datei != ohneKopf && datei != kaputt);
  }
}

}  // namespace
}  // namespace vl
