// ISYBAU vollständig: jede Inspektion einer Haltung, Teile von beiden Enden, Schachtinspektionen mit
// Foto und Filmzeit, Anschlussleitungen mit und ohne eigene Geometrie, Streckenschäden, Stammdaten.
#include <gtest/gtest.h>

#include "isybau_beispiel.hpp"
#include "isybau_import.hpp"
#include "projekt_lesen.hpp"
#include "prozess.hpp"

namespace vl {
namespace {

namespace fs = std::filesystem;
using json = nlohmann::json;
using test::schreibe;

// S1 – H1 – S2 ostwärts, dazu ein Anschlusspunkt AP1 nördlich von S2 und ein Bauwerk ohne Lage.
std::string stamm() {
  // The helpers return finished XML text, so extra fields are spliced in by searching for a tag.
  // The tag has to be found: with npos as position, insert and replace throw std::out_of_range.
  std::string h1 = test::haltung("H1", "S1", "S2", "98.000", "97.700", "STZ", "300", "");
  h1.insert(h1.find("<Kante>"), "<Baujahr>1974</Baujahr><Entwaesserungsart>KS</Entwaesserungsart>");
  h1.insert(h1.find("<Kante>"), "");
  h1.replace(h1.find("<Profilart>0</Profilart>"), 24, "<Profilart>1</Profilart>");
  // With the Sohle heights 98.000 and 97.700 this length gives the slope checked at the end: 0.300
  // m over 30.00 m is 10 per mille.
  h1.insert(h1.find("<Material>"), "<Laenge>30.00</Laenge>");
  h1.insert(h1.rfind("</AbwassertechnischeAnlage>"), "<Lage><Strassenname>Mühlweg</Strassenname></Lage>");
  // Anschlussleitung mit eigener Geometrie (von AP9, den es nicht gibt, an H1) …
  std::string a1 = test::haltung("A1", "AP9", "S2", "", "", "PVCU", "150",
                                 "<Kante>" + test::punkt("Start", 32512360.0, 5700110.0, "99.5", "RAP") +
                                     test::punkt("Ende", 32512360.0, 5700100.2, "98.2", "RAP") + "</Kante>");
  // "<Haltung/>" is ten characters long. Putting a Leitung element in its place makes the edge a
  // connection pipe; its distance 15.00 comes back as station 15.0 on H1, although the end node is
  // S2.
  a1.replace(a1.find("<Haltung/>"), 10,
             "<Leitung><Anschlussdaten><Objektbezeichnung>H1</Objektbezeichnung><Kantentyp>0</Kantentyp>"
             "<Entfernung>15.00</Entfernung></Anschlussdaten></Leitung>");
  // … und eine ohne, zwischen einem Anschlusspunkt und dem Schacht S2.
  std::string a2 = test::haltung("A2", "AP1", "S2", "", "", "PVCU", "150", "");
  a2.replace(a2.find("<Haltung/>"), 10, "<Leitung/>");
  // … und eine mit nur einem Knoten, die sagt, wo sie an H1 kommt.
  std::string a3 = test::haltung("A3", "AP1", "", "", "", "PVCU", "150", "");
  // The end node is empty, so only H1 and the distance 10.00 say where this pipe ends: 10 m from
  // S1 along H1, at x = −55 + 10 = −45.
  a3.replace(a3.find("<Haltung/>"), 10,
             "<Leitung><Anschlussdaten><Objektbezeichnung>H1</Objektbezeichnung><Kantentyp>0</Kantentyp>"
             "<Entfernung>10.00</Entfernung></Anschlussdaten></Leitung>");
  // A3 stands ahead of AP1 and H1, which it refers to, so it can only be placed if references are
  // resolved independently of document order.
  return a3 + test::schacht("S1", 32512345.0, 5700100.2, "100.500", "98.000", "2.50") +
         test::schacht("S2", 32512375.0, 5700100.2, "100.300", "97.700") +
         test::anschlusspunkt("AP1", 32512375.0, 5700112.2) + h1 + a1 + a2;
}

// Six inspections: three of H1, one of A2 and one each of the shafts S1 and S7. S7 has no node in
// stamm(), which provokes the warning checked later.
std::string zustand() {
  // The part from above stops at 12.30 m and the part from below covers 17.70 m, together the
  // 30.00 m of H1.
  const std::string abbruch = test::zustand("0.00", "<Timecode>00000100</Timecode>", "BCD", "") +
                              test::zustand("12.30", "<Timecode>00010000</Timecode>", "BDC", "");
  // Five records, but four findings: both BBA records carry number 1, A opens the damage at 3.00
  // and B closes it at 9.00. BAB at 7.50 lies in between, so the pair is not adjacent.
  const std::string rest = test::zustand("0.00", "", "BCD", "") +
                           test::zustand("3.00", "", "BBA",
                                         "<Streckenschaden>A</Streckenschaden><StreckenschadenLfdNr>1"
                                         "</StreckenschadenLfdNr><PositionVon>6</PositionVon>") +
                           test::zustand("7.50", "", "BAB", "<Quantifizierung1Numerisch>1</Quantifizierung1Numerisch>") +
                           test::zustand("9.00", "", "BBA",
                                         "<Streckenschaden>B</Streckenschaden><StreckenschadenLfdNr>1"
                                         "</StreckenschadenLfdNr>") +
                           test::zustand("17.70", "", "BCE", "");
  // BAJ at 4.00 stands before BBB at 0.00, and the test finds BBB at index 1: findings keep
  // document order and are not sorted by station.
  const std::string alt = test::zustand("4.00", "", "BAJ", "") +
                          test::zustand("0.00", "", "BBB", "<Streckenschaden>G</Streckenschaden>");
  // Zwei Teile vom selben Tag von beiden Enden; die ältere Inspektion steht zuerst im Dokument.
  std::string heuteVonOben = test::inspektion("H1", "O", "12.30", "S1", "S2", abbruch, "2024-04-02");
  heuteVonOben.insert(heuteVonOben.find("<Rohrleitung>"), "<NameUntersucher>K. Brandt</NameUntersucher><Uhrzeit>08:15:00</Uhrzeit>");
  std::string heuteVonUnten = test::inspektion("H1", "U", "17.70", "S1", "S2", rest, "2024-04-02");
  heuteVonUnten.insert(heuteVonUnten.find("<Rohrleitung>"), "<Uhrzeit>10:40:00</Uhrzeit>");
  // The same two records serve S1 and S7. The tests expect area C as "Schachtaufbau", J as
  // "Sohle", position 3 as "3 Uhr" and timecode 00000500 as 5.0 seconds.
  const std::string schacht =
      test::knotenZustand("0.00", "<Timecode>00000500</Timecode>", "DAB",
                          "<Charakterisierung1>A</Charakterisierung1><Schachtbereich>C</Schachtbereich>"
                          "<PositionVon>3</PositionVon><Fotodatei>S1_riss.jpg</Fotodatei>") +
      test::knotenZustand("1.80", "<Timecode>00000800</Timecode>", "DBC", "<Schachtbereich>J</Schachtbereich>");
  const std::string auftrag =
      "<Auftraege><Auftrag><Auftragsbezeichnung>Kanal Mühlweg</Auftragsbezeichnung><Auftragskennung>1</Auftragskennung>"
      "<Auftragsart>1</Auftragsart><Inspektionszweck>2</Inspektionszweck><Kodiersystem>2</Kodiersystem>"
      "<Auftragnehmer>Kanal-Prüf GmbH</Auftragnehmer></Auftrag></Auftraege>";
  return auftrag + test::inspektion("H1", "O", "30.00", "S1", "S2", alt, "2019-10-11") + heuteVonOben + heuteVonUnten +
         test::schachtInspektionMit("S1", "2024-04-03", schacht) + test::schachtInspektionMit("S7", "2024-04-03", schacht) +
         test::inspektion("A2", "O", "10.00", "AP1", "S2", test::zustand("2.00", "", "BAB", ""));
}

// The film from below is listed first, while zustand() lists the part from above first. Pairing by
// document order would swap the two; only the direction U or O tells them apart.
std::string filme() {
  const std::string frame = "<Frame><fps>25</fps><Start>0</Start></Frame>";
  return test::film("H1_unten.mpg", frame, "", "H1", "1", "U") + test::film("H1_oben.mpg", frame, "", "H1", "1", "O") +
         test::film("S1.mpg", frame, "", "S1", "3");
}

// Writes and imports the whole document afresh for each test, then keeps the report and the
// project read back from the target. The tests check these two; one that needs other media has to
// import again.
class IsybauVollstaendig : public ::testing::Test {
 protected:
  void SetUp() override {
    // The text contains "ü" and the header declares ISO-8859-1, so the bytes are converted to
    // match. As UTF-8 the letter would be read as two characters.
    schreibe(xml(), test::latin1(test::dokument(test::kNs2013, "2013-02", "ISO-8859-1", "Mühlweg", stamm(), zustand(), filme())));
    schreibe(tmp_.pfad() / "medien" / "S1_riss.jpg", "JPEG");
    auto b = imp::austauschImportieren({{xml()}, tmp_.pfad() / "medien", ziel(), {}});
    // After a fatal failure in SetUp GoogleTest skips the test body, so the tests may rely on
    // bericht_ and projekt_ being filled.
    ASSERT_TRUE(b) << b.error();
    bericht_ = *b;
    projekt_ = test::projektJson(ziel());
  }
  fs::path xml() const { return tmp_.pfad() / "alles.xml"; }
  fs::path ziel() const { return tmp_.pfad() / "p.vl3d"; }
  const json& leitung(const std::string& id) const { return test::objekt(projekt_["leitungen"], id); }
  test::TempOrdner tmp_;
  imp::ImportBericht bericht_;
  json projekt_;
};

TEST_F(IsybauVollstaendig, JedeInspektionJuengsteZuerstTeileVonBeidenEnden) {
  const json& h1 = leitung("H1");
  ASSERT_EQ(h1["inspektionen"].size(), 3u);
  const json& i = h1["inspektionen"];
  // Gleicher Tag: die spätere Uhrzeit zuerst; die Achse läuft wie die jüngste Inspektion (von unten).
  struct Erwartet {
    std::string datum, uhrzeit;
    double laenge;
    bool gegenAchse;
    std::size_t feststellungen;
  };
  // The axis follows the youngest inspection, from S2 to S1. That one therefore has gegenAchse
  // false, and the two that started at S1 have true.
  const Erwartet erwartet[] = {{"2024-04-02", "10:40:00", 17.7, false, 4},
                               {"2024-04-02", "08:15:00", 12.3, true, 2},
                               {"2019-10-11", "", 30.0, true, 2}};
  for (std::size_t n = 0; n < std::size(erwartet); ++n) {
    SCOPED_TRACE(n);
    EXPECT_EQ(i[n]["datum"], erwartet[n].datum);
    // h1 is const, and operator[] on a const json needs an existing key. value() covers the
    // optional fields: a missing time counts as "", a missing gegenAchse as false.
    EXPECT_EQ(i[n].value("uhrzeit", ""), erwartet[n].uhrzeit);
    EXPECT_DOUBLE_EQ(i[n]["inspektionslaenge"].get<double>(), erwartet[n].laenge);
    EXPECT_EQ(i[n].value("gegenAchse", false), erwartet[n].gegenAchse);
    EXPECT_EQ(i[n]["feststellungen"].size(), erwartet[n].feststellungen);
    EXPECT_EQ(i[n]["quelle"], "alles.xml (ISYBAU-XML 2013)");
  }
  EXPECT_EQ(i[1]["untersucher"], "K. Brandt");
  // Firma, Kodiersystem und Grund kommen aus dem Auftrag derselben Auftragskennung.
  EXPECT_EQ(i[1]["firma"], "Kanal-Prüf GmbH");
  EXPECT_EQ(i[1]["kodiersystem"], "DIN EN 13508-2");
  EXPECT_EQ(i[1]["grund"], "turnusmäßige Inspektion");
  // Die Felder der Haltung sind die der jüngsten Inspektion.
  EXPECT_EQ(h1["feststellungen"], i[0]["feststellungen"]);
  EXPECT_EQ(h1["inspektionslaenge"], i[0]["inspektionslaenge"]);
  // The axis starts at S2, but the Sohle falls from S1 (98.0) to S2 (97.7), so the flow runs
  // against it.
  EXPECT_EQ(h1["fliessrichtung"], "gegen");
  EXPECT_GT(h1["achse"][0][0].get<double>(), h1["achse"][1][0].get<double>());  // beginnt an S2 (Osten)
  // Jeder Teil hat seinen Film nach der Inspektionsrichtung des Filmobjekts.
  EXPECT_EQ(bericht_.rohrInspektionen, 4u);  // drei von H1, eine von A2
}

// Zwei Filme nennen H1, je mit einer Inspektionsrichtung: jeder Teil bekommt den seinen, der Schacht seinen.
TEST_F(IsybauVollstaendig, FilmJeTeilNachRichtung) {
  const fs::path film = tmp_.pfad() / "medien" / "H1_unten.mpg";
  const auto ff = test::ausfuehren("ffmpeg -v error -y -f lavfi -i testsrc=duration=1:size=64x48:rate=25 -c:v mpeg1video '" +
                                   film.string() + "'");
  ASSERT_EQ(ff.exitCode, 0) << ff.err;
  // All three films have identical content, so only the recorded file name shows which inspection
  // received which film.
  fs::copy_file(film, tmp_.pfad() / "medien" / "H1_oben.mpg");
  fs::copy_file(film, tmp_.pfad() / "medien" / "S1.mpg");
  // SetUp has already written a project here without films. Removing it ensures that what is read
  // below comes from this second import.
  fs::remove(ziel());
  const auto b = imp::austauschImportieren({{xml()}, tmp_.pfad() / "medien", ziel(), {}});
  ASSERT_TRUE(b) << b.error();
  EXPECT_EQ(b->filme, 3u);
  const json p = test::projektJson(ziel());
  const json& i = test::objekt(p["leitungen"], "H1")["inspektionen"];
  EXPECT_EQ(i[0]["videos"][0]["quelleOriginal"], "H1_unten.mpg");
  EXPECT_EQ(i[1]["videos"][0]["quelleOriginal"], "H1_oben.mpg");
  EXPECT_EQ(test::objekt(p["leitungen"], "H1")["videos"], i[0]["videos"]);
  EXPECT_EQ(test::objekt(p["schaechte"], "S1")["inspektionen"][0]["videos"][0]["pfad"], "videos/S1.mp4");
}

TEST_F(IsybauVollstaendig, StreckenschadenIstEineFeststellung) {
  const json& f = leitung("H1")["inspektionen"][0]["feststellungen"];
  ASSERT_EQ(f.size(), 4u);
  EXPECT_EQ(f[1]["code"], "BBA");
  EXPECT_EQ(f[1]["station"], 3.0);
  // The end is taken from the B record at 9.00, which is no finding of its own; BAB and BCE
  // therefore follow at indices 2 and 3.
  EXPECT_EQ(f[1]["stationBis"], 9.0);
  EXPECT_EQ(f[2]["code"], "BAB");
  EXPECT_EQ(f[2]["text"], "Rissbildung, Rissbreite 1 mm");
  EXPECT_EQ(f[3]["code"], "BCE");
}

// „G“ (über die ganze Länge) reicht bis zur Länge der Inspektion.
TEST_F(IsybauVollstaendig, SchadenUeberDieGanzeLaenge) {
  const json& f = leitung("H1")["inspektionen"][2]["feststellungen"][1];
  EXPECT_EQ(f["code"], "BBB");
  EXPECT_EQ(f["station"], 0.0);
  EXPECT_EQ(f["stationBis"], 30.0);
  EXPECT_FALSE(f.contains("_ganzeLaenge"));
}

TEST_F(IsybauVollstaendig, SchachtinspektionMitTiefeBereichFotoUndFilmzeit) {
  const json& s1 = test::objekt(projekt_["schaechte"], "S1");
  EXPECT_EQ(s1["art"], "Schacht");
  EXPECT_EQ(s1["schachttiefe"], 2.5);
  ASSERT_EQ(s1["inspektionen"].size(), 1u);
  const json& f = s1["inspektionen"][0]["feststellungen"];
  ASSERT_EQ(f.size(), 2u);
  EXPECT_EQ(f[0]["tiefe"], 0.0);
  EXPECT_FALSE(f[0].contains("station"));
  EXPECT_EQ(f[0]["bereich"], "Schachtaufbau");
  // The parts are joined in a fixed order: code, characterisation, clock position, area. The
  // second finding has neither of the middle two, and its text closes up without a gap.
  EXPECT_EQ(f[0]["text"], "Rissbildung, Charakterisierung A, 3 Uhr, Bereich Schachtaufbau");
  EXPECT_EQ(f[0]["foto"], "fotos/S1_riss.jpg");
  EXPECT_EQ(f[0]["xmlZeitSek"], 5.0);
  EXPECT_EQ(f[1]["tiefe"], 1.8);
  EXPECT_EQ(f[1]["bereich"], "Sohle");
  EXPECT_EQ(f[1]["text"], "Ablagerungen, Bereich Sohle");
  // S7 brought the same two records and the same photo name. The counts stay at one, two and one,
  // so a rejected inspection does not enter the sums.
  EXPECT_EQ(bericht_.schachtInspektionen, 1u);
  EXPECT_EQ(bericht_.schachtFeststellungen, 2u);
  EXPECT_EQ(bericht_.fotos, 1u);
  // Ein Anschlusspunkt ist kein Schacht; eine Schachtinspektion ohne Schacht wird genannt.
  for (const auto& s : projekt_["schaechte"]) EXPECT_NE(s["name"], "AP1");
  EXPECT_NE(std::find(bericht_.warnungen.begin(), bericht_.warnungen.end(),
                      "Schachtinspektion S7: kein Knoten dieses Namens in den Stammdaten – 1 Inspektionen nicht übernommen"),
            bericht_.warnungen.end());
}

TEST_F(IsybauVollstaendig, AnschlussleitungenMitUndOhneEigeneGeometrie) {
  const json& a1 = leitung("A1");
  EXPECT_EQ(a1["art"], "anschluss");
  EXPECT_EQ(a1["anschlussAn"], (json{{"leitung", "H1"}, {"station", 15.0}}));
  ASSERT_EQ(a1["achse"].size(), 2u);
  EXPECT_NEAR(a1["achse"][0][1].get<double>(), 10.0, 1e-6);  // eigene Geometrie (Ursprung Hochwert 5700100), nicht die Knoten
  // Without inspections the key is absent altogether, not an empty list.
  EXPECT_FALSE(a1.contains("inspektionen"));
  const json& a2 = leitung("A2");  // zwischen Anschlusspunkt und Schacht
  EXPECT_EQ(a2["art"], "anschluss");
  EXPECT_NEAR(a2["achse"][0][1].get<double>(), 12.2, 1e-6);  // am Anschlusspunkt AP1
  EXPECT_EQ(a2["inspektionen"].size(), 1u);
  // Nur ein Knoten: vom Anschlusspunkt zur Station 10 m auf H1 (S1 bei x = −55, S2 bei x = −25).
  const json& a3 = leitung("A3");
  ASSERT_EQ(a3["achse"].size(), 2u);
  EXPECT_NEAR(a3["achse"][0][0].get<double>(), -25.0, 1e-6);
  EXPECT_NEAR(a3["achse"][0][1].get<double>(), 12.2, 1e-6);
  EXPECT_NEAR(a3["achse"][1][0].get<double>(), -45.0, 1e-6);
  EXPECT_NEAR(a3["achse"][1][1].get<double>(), 0.2, 1e-6);
  EXPECT_NE(std::find(bericht_.warnungen.begin(), bericht_.warnungen.end(),
                      "Anschlussleitung A3: Lage aus Knoten AP1 und Station 10,00 m an H1"),
            bericht_.warnungen.end());
  EXPECT_FALSE(leitung("H1").contains("art"));
  // Ordinary pipes and connection pipes are counted apart: H1 here, A1, A2 and A3 in the other
  // counter.
  EXPECT_EQ(bericht_.leitungen, 1u);
  EXPECT_EQ(bericht_.anschlussleitungen, 3u);
}

TEST_F(IsybauVollstaendig, StammdatenAlsKlartext) {
  // Comparing the whole object also catches an extra or missing key. The slope must be exactly
  // 10.0, while 98.0 − 97.7 in binary floating point falls just short of 0.3, so a rounded value
  // is needed.
  EXPECT_EQ(leitung("H1")["stammdaten"],
            (json{{"strasse", "Mühlweg"}, {"schachtOben", "S1"}, {"schachtUnten", "S2"}, {"sohleOben", 98.0},
                  {"sohleUnten", 97.7}, {"gefaelle", 10.0}, {"baujahr", "1974"},
                  {"kanalart", "Freispiegel, Schmutzwasser"}, {"profil", "Eiprofil"}}));
  EXPECT_EQ(leitung("H1")["material"], "Steinzeug");
}

}  // namespace
}  // namespace vl
