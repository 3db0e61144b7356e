// Feststellungen beider Formate als Tabellen: Text mit Mengen und Einheiten, Klasse, Verbindung, Bereich;
// Anfang und Ende von Streckenschäden.
#include <gtest/gtest.h>

#include "feststellung.hpp"

namespace vl::imp {
namespace {

using json = nlohmann::json;

// Checks two steps with tables of cases: feststellungJson turns one Befund into a JSON finding,
// and streckenZusammenfassen merges the start and end rows of a stretch into one finding. befund
// supplies the base record, at position 4.5, which the cases then alter. strecke builds on it and
// runs the record through feststellungJson, so the second test feeds on the output of the first
// step. Both loops set a SCOPED_TRACE, so a failure names its row.
Befund befund(const std::string& kode, std::optional<double> q1 = std::nullopt) {
  Befund b;
  b.lage = 4.5;
  b.kode = kode;
  b.q1 = q1;
  // The cast drops decimals, so 150.0 becomes "150"; to_string on the double itself would give
  // "150.000000".
  if (q1) b.q1Text = std::to_string(static_cast<int>(*q1));
  return b;
}

TEST(Feststellung, TextMitMengenKlasseUndOrt) {
  struct Fall {
    const char* was;
    Befund b;
    std::string text;
    // nullptr here means no value: the checks below read a missing key as null too.
    json einheit1, klasse;
  };
  std::vector<Fall> faelle;
  faelle.push_back({"Anschluss: Durchmesser in mm", befund("BCA", 150), "Anschluss, Durchmesser 150 mm", "mm", nullptr});
  faelle.push_back({"Kode mit Zusätzen", befund("BBCAA", 20), "Ablagerungen, Querschnittsverminderung 20 %", "%", nullptr});
  faelle.push_back({"ohne festgelegte Menge", befund("BAC", 3), "Rohrbruch/Einsturz, Quantifizierung 1: 3", nullptr, nullptr});
  Befund text = befund("BAB");
  text.q1Text = "breit";
  faelle.push_back({"Menge als Text, ohne Einheit", text, "Rissbildung, Rissbreite breit", nullptr, nullptr});
  Befund klasse = befund("BAJ", 10);
  klasse.zustandsklasse = 1;
  klasse.verbindung = true;
  faelle.push_back({"Klasse und Verbindung", klasse, "Verschobene Verbindung, Verschiebung 10 mm, an Verbindung, Zustandsklasse 1",
                    "mm", "A"});
  // Class 9 must leave no trace, neither in the text nor as klasse, whereas class 1 above gives
  // "A".
  Befund unsinn = befund("BAB");
  unsinn.zustandsklasse = 9;
  faelle.push_back({"Klasse außerhalb 0–5 zählt nicht", unsinn, "Rissbildung", nullptr, nullptr});
  Befund schacht = befund("DBB");
  schacht.schacht = true;
  schacht.bereich = "f";
  // Position 0 on the clock reads as 12 Uhr in the expected text.
  schacht.von = 0;
  faelle.push_back({"Schacht: Kode wie am Rohr, Bereich klein geschrieben", schacht,
                    "Anhaftende Stoffe, 12 Uhr, Bereich untere Schachtzone", nullptr, nullptr});
  for (const auto& f : faelle) {
    SCOPED_TRACE(f.was);
    const json j = feststellungJson(f.b);
    EXPECT_EQ(j["text"], f.text);
    EXPECT_EQ(j.value("einheit1", json(nullptr)), f.einheit1);
    EXPECT_EQ(j.value("klasse", json(nullptr)), f.klasse);
    // befund sets lage for pipe and shaft alike; schacht decides whether the finding carries tiefe
    // or station, and the other key must be absent.
    EXPECT_EQ(j.contains("tiefe"), f.b.schacht);
    EXPECT_EQ(j.contains("station"), !f.b.schacht);
  }
  Befund ohneLage = befund("BAB");
  ohneLage.lage.reset();
  EXPECT_TRUE(feststellungJson(ohneLage).is_null());  // am Rohr braucht es eine Station
  ohneLage.schacht = true;
  EXPECT_FALSE(feststellungJson(ohneLage).is_null());  // am Schacht nicht
}

json strecke(const std::string& kode, double station, const std::string& art, const std::string& nummer) {
  Befund b = befund(kode);
  b.lage = station;
  b.streckeArt = art;
  b.streckeNummer = nummer;
  return feststellungJson(b);
}

TEST(Feststellung, StreckenschaedenWerdenEineFeststellung) {
  struct Fall {
    const char* was;
    std::vector<json> zeilen;
    std::vector<std::pair<double, json>> erwartet;  // station, stationBis (null: keine)
  };
  const Fall faelle[] = {
      {"mit Nummern, verschachtelt",
       {strecke("BBA", 1, "A", "1"), strecke("BAB", 2, "A", "2"), strecke("BBA", 5, "B", "1"), strecke("BAB", 7, "B", "2")},
       {{1, 5.0}, {2, 7.0}}},
      {"ohne Nummer nach dem Kode, Ende „E“",
       {strecke("BBA", 1, "A", ""), strecke("BAB", 2, "A", ""), strecke("BAB", 3, "E", ""), strecke("BBA", 6, "E", "")},
       {{1, 6.0}, {2, 3.0}}},
      {"Ende ohne Anfang bleibt, Änderung bleibt",
       {strecke("BBA", 1, "A", "1"), strecke("BBA", 2, "C", "1"), strecke("BBC", 4, "B", "9"), strecke("BBA", 5, "B", "1")},
       {{1, 5.0}, {2, nullptr}, {4, nullptr}}},
      {"offener Anfang bleibt ohne Ende", {strecke("BBA", 1, "A", "1")}, {{1, nullptr}}},
      {"dieselbe Nummer für zwei Kodes zugleich",
       {strecke("BBA", 1, "A", "1"), strecke("BAB", 2, "A", "1"), strecke("BBA", 4, "B", "1"), strecke("BAB", 8, "B", "1")},
       {{1, 4.0}, {2, 8.0}}},
  };
  for (const auto& f : faelle) {
    SCOPED_TRACE(f.was);
    // The merge works in place, so it gets its own JSON array built from the const row.
    json liste = f.zeilen;
    streckenZusammenfassen(liste);
    // ASSERT, since the loop below indexes erwartet by i; two matched pairs shrink four rows to
    // two.
    ASSERT_EQ(liste.size(), f.erwartet.size()) << liste.dump();
    for (std::size_t i = 0; i < liste.size(); ++i) {
      EXPECT_EQ(liste[i]["station"], f.erwartet[i].first);
      EXPECT_EQ(liste[i].value("stationBis", json(nullptr)), f.erwartet[i].second);
      // The working marks must be gone from unmatched rows as well, not just from merged ones.
      EXPECT_FALSE(liste[i].contains("_strecke") || liste[i].contains("_streckeNr")) << liste[i].dump();
    }
  }
}

}  // namespace
}  // namespace vl::imp
