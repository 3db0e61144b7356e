// Werte echter Exporte, die nicht stimmen können: Nullhöhen, Höhen im Feld der Tiefe, DN 0, Haltungen
// falscher Länge – je Fall die Warnung mit dem Objekt und was danach fehlt; dazu einmal im ganzen Import.
#include <gtest/gtest.h>

#include "dwa_beispiel.hpp"
#include "isybau_import.hpp"
#include "plausibel.hpp"
#include "projekt_lesen.hpp"
#include "prozess.hpp"

namespace vl::imp {
namespace {

// y is fixed at 0, so the plan distance of two shafts is the difference of their r: 0 and 30 lie
// 30 m apart. Without tiefe the field stays empty, which is not the same as a depth of 0.
KnotenSatz schacht(const std::string& name, double r, double deckel, std::optional<double> tiefe = std::nullopt) {
  KnotenSatz k;
  k.name = name;
  k.schacht = true;
  k.art = "Schacht";
  k.deckel = LandPunkt{r, 0.0, deckel};
  k.tiefe = tiefe;
  return k;
}

// Runs from S1 to S2, the keys of the node maps below. Lower invert 97.5 and profile height 300
// fit lids around 100 m, so a case can disturb a single value and tie a warning to it.
HaltungSatz haltung(double laenge, std::vector<LandPunkt> geometrie, std::optional<double> sohleOben = 98.0) {
  HaltungSatz h;
  h.name = "H1";
  h.zulauf = "S1";
  h.ablauf = "S2";
  h.laenge = laenge;
  h.geometrie = std::move(geometrie);
  h.sohleZulauf = sohleOben;
  h.sohleAblauf = 97.5;
  h.profilhoehe = 300;
  return h;
}

// The list of warnings is compared whole, so an extra one, a missing one or a changed wording
// fails too. The four flags say what is still present in H1 and S1 afterwards.
TEST(Plausibel, UnmoeglicheWerteWerdenGenanntUndEntfernt) {
  // The detour measures 25 + 25 = 50 m (legs 15 and 20, hypotenuse 25); a to b directly is 30 m.
  const LandPunkt a{0.0, 0.0, std::nullopt}, b{30.0, 0.0, std::nullopt}, umweg{15.0, 20.0, std::nullopt};
  struct Fall {
    const char* was;
    std::map<std::string, KnotenSatz> knoten;
    HaltungSatz h;
    std::vector<std::string> warnungen;
    bool geometrieBleibt, laengeBleibt, sohleObenBleibt, tiefeBleibt;
  };
  // S1 is consistent in itself: lid 100.5 minus depth 2.5 gives 98.0, the default upper invert of
  // haltung().
  const std::map<std::string, KnotenSatz> gut = {{"S1", schacht("S1", 0, 100.5, 2.5)}, {"S2", schacht("S2", 30, 100.3)}};
  auto mit = [&](std::string name, KnotenSatz k) {
    auto m = gut;
    m[name] = std::move(k);
    return m;
  };
  std::vector<Fall> faelle;
  faelle.push_back({"alles passt", gut, haltung(30.0, {a, b}), {}, true, true, true, true});
  faelle.push_back({"Sohle 0,000 zwischen Höhen um 100 m", gut, haltung(30.0, {a, b}, 0.0),
                    {"Haltung H1: Sohlhöhe oben 0,000 m, wo die übrigen Höhen über 10 m liegen – als fehlend behandelt"},
                    true, true, false, true});
  faelle.push_back({"Schachttiefe ist eine Höhe", mit("S1", schacht("S1", 0, 100.5, 98.0)), haltung(30.0, {a, b}),
                    {"Schacht S1: Schachttiefe 98,00 m ist keine Tiefe (eher eine Höhe) – als fehlend behandelt"},
                    true, true, true, false});
  // Drawn 50 m against a stated 30 m, while S1 and S2 are 30 m apart: the nodes side with the
  // length, so the drawing goes.
  faelle.push_back({"Zeichnung zu lang, Knoten passen", gut, haltung(30.0, {a, umweg, b}),
                    {"Haltung H1: gezeichnete Länge 50,00 m weicht mehr als 20 % von der angegebenen 30,00 m ab – "
                     "Geometrie als fehlend behandelt, Lage aus den Knoten"},
                    false, true, true, true});
  // Here drawing and nodes both give 30 m, so the stated 60 m goes and the geometry stays.
  faelle.push_back({"Zeichnung und Knoten gegen die Länge", gut, haltung(60.0, {a, b}),
                    {"Haltung H1: gezeichnete Länge 30,00 m weicht mehr als 20 % von der angegebenen 60,00 m ab – "
                     "angegebene Länge als fehlend behandelt"},
                    true, false, true, true});
  // 30 / 1.19 is about 25.21 m. The deviation is taken relative to the stated length: 30 is 19 %
  // more than 25.21, just under the limit.
  faelle.push_back({"19 % sind noch keine Abweichung", gut, haltung(30.0 / 1.19, {a, b}), {}, true, true, true, true});
  for (auto& f : faelle) {
    SCOPED_TRACE(f.was);
    std::map<std::string, HaltungSatz> haltungen = {{"H1", f.h}};
    EXPECT_EQ(unplausiblesEntfernen(f.knoten, haltungen), f.warnungen);
    const HaltungSatz& h = haltungen.at("H1");
    EXPECT_EQ(h.geometrie.size() >= 2, f.geometrieBleibt);
    EXPECT_EQ(h.laenge.has_value(), f.laengeBleibt);
    EXPECT_EQ(h.sohleZulauf.has_value(), f.sohleObenBleibt);
    EXPECT_EQ(f.knoten.at("S1").tiefe.has_value(), f.tiefeBleibt);
  }
}

// Counterpart to the 0,000 case above: lids at 2.0 and 1.5 and a lower invert of -0.3 stay below
// 10 m, so 0.0 fits in.
TEST(Plausibel, NullIstEineHoeheWennAllesTiefLiegt) {
  // Ein Netz mit örtlichen Höhen um 0 m: die Null ist dort eine echte Höhe.
  std::map<std::string, KnotenSatz> knoten = {{"S1", schacht("S1", 0, 2.0)}, {"S2", schacht("S2", 30, 1.5)}};
  std::map<std::string, HaltungSatz> haltungen = {{"H1", haltung(30.0, {}, 0.0)}};
  haltungen.at("H1").sohleAblauf = -0.3;
  haltungen.at("H1").profilhoehe = 0;
  EXPECT_EQ(unplausiblesEntfernen(knoten, haltungen),
            std::vector<std::string>{"Haltung H1: Profilhöhe 0 mm – als fehlend behandelt"});
  // Comparing the optional with 0.0 also proves it is still set; an empty one would be unequal.
  EXPECT_EQ(haltungen.at("H1").sohleZulauf, 0.0);
  EXPECT_FALSE(haltungen.at("H1").profilhoehe);
}

// Im ganzen Import: die Sohle 0,000 fällt auf die Sohle des Schachts zurück, DN 0 wird kein dn.
TEST(Plausibel, ImImportFaelltDieLageZurueck) {
  using namespace test::dwa;
  test::TempOrdner tmp;
  // Three bad values in one network: KG211 of S2, HG204 and HG307 of H1. haltung needs its full
  // qualification, because the helper of that name above hides the one from the using directive.
  const std::string netz =
      test::dwa::knoten("S1", f("KG201", "3512345,0") + f("KG202", "5700100,0") + f("KG204", "100,50") + f("KG209", "98,00")) +
      test::dwa::knoten("S2", f("KG201", "3512375,0") + f("KG202", "5700100,0") + f("KG204", "100,30") + f("KG211", "97,70")) +
      test::dwa::haltung("H1", "S1", "S2", f("HG204", "0,000") + f("HG209", "97,70") + f("HG307", "0"));
  test::schreibe(tmp.pfad() / "a.xml", dokument("UTF-8", netz));
  const auto b = austauschImportieren({{tmp.pfad() / "a.xml"}, std::nullopt, tmp.pfad() / "p.vl3d", {}});
  ASSERT_TRUE(b) << b.error();
  EXPECT_EQ(b->warnungen, (std::vector<std::string>{
                              "Schacht S2: Schachttiefe 97,70 m ist keine Tiefe (eher eine Höhe) – als fehlend behandelt",
                              "Haltung H1: Sohlhöhe oben 0,000 m, wo die übrigen Höhen über 10 m liegen – als fehlend behandelt",
                              "Haltung H1: Profilhöhe 0 mm – als fehlend behandelt"}));
  const auto p = test::projektJson(tmp.pfad() / "p.vl3d");
  const auto& h1 = test::objekt(p["leitungen"], "H1");
  // Sohle von S1 (KG209); Höhenbezug ist der Median der zwei Deckel, der obere mit 100,5.
  EXPECT_NEAR(h1["achse"][0][2].get<double>(), 98.0 - 100.5, 1e-6);
  // The key must be missing altogether; a written 0 or null would fail here.
  EXPECT_FALSE(h1.contains("dn"));
  EXPECT_FALSE(test::objekt(p["schaechte"], "S2").contains("schachttiefe"));
}

}  // namespace
}  // namespace vl::imp
