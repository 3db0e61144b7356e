// dwa_lesen.cpp – die Sätze KG/GO/GP/KI/KZ und HG/GO/GP/HI/HZ von DWA-M 150 (Fassung 2010) lesen.
#include "dwa_lesen.hpp"

#include <cmath>
#include <limits>

#include "dwa_kodes.hpp"
#include "feststellung.hpp"
#include "isybau_kodes.hpp"

namespace vl::imp {

namespace {

using json = nlohmann::json;

// Rechts-/Hochwert (GP003/GP004), sonst Ost-/Nordwert (GP005/GP006), je nachdem, was der Punkt trägt.
LandPunkt punktLesen(const XmlElement& gp) {
  // The height from GP007 is kept whichever pair of coordinates is used. The fallback below
  // replaces both coordinates together, so a value from GP003 is never paired with one from GP006.
  // The point may still lack a position afterwards, which is why callers test hatLage.
  LandPunkt p{gp.zahlMitKomma("GP003"), gp.zahlMitKomma("GP004"), gp.zahlMitKomma("GP007")};
  if (!p.hatLage()) {
    p.rechts = gp.zahlMitKomma("GP005");
    p.hoch = gp.zahlMitKomma("GP006");
  }
  return p;
}

// Die Punkte der Geometrieobjekte mit dieser Kennung (GO002), der Reihe nach.
std::vector<LandPunkt> geometrie(const XmlElement& satz, std::string_view kennung) {
  // Several GO objects with the same identifier are joined into one list in file order. Points
  // without a position are dropped, so the list can be shorter than the number of GP elements, or
  // empty.
  std::vector<LandPunkt> punkte;
  for (const auto& go : satz.kinder("GO")) {
    std::string k = go.text("GO002");
    for (auto& c : k) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    // Only the text from the file was raised to upper case, so callers must pass the identifier in
    // capitals, as they do with D, B and H.
    if (k != kennung) continue;
    for (const auto& gp : go.kinder("GP"))
      if (LandPunkt p = punktLesen(gp); p.hatLage()) punkte.push_back(p);
  }
  return punkte;
}

// Lage- und Höhensystem, wie der erste Punkt eines Satzes sie nennt (GP002 Tabelle 302, GP010 Tabelle 303).
void bezugLesen(const XmlElement& satz, std::string& crsLage, std::string& crsHoehe) {
  for (const auto& go : satz.kinder("GO"))
    for (const auto& gp : go.kinder("GP")) {
      const std::string lage = gp.text("GP002"), hoehe = gp.text("GP010");
      // The two systems are filled independently, each from the first point that names it, so they
      // may come from different points. A value already set is not overwritten.
      if (crsLage.empty() && !lage.empty()) crsLage = lage == "GK" ? "Gauß-Krüger" : lage;
      if (crsHoehe.empty() && !hoehe.empty()) crsHoehe = hoehe == "mNN" ? "m ü. NN" : hoehe == "NHN" ? "m ü. NHN" : hoehe;
    }
}

std::optional<int> ganzzahl(const XmlElement& e, std::string_view feld) {
  const auto z = e.zahlMitKomma(feld);
  // The range is tested before the cast because converting a double outside the range of int is
  // undefined. A fraction is refused, not rounded: 3 gives 3, while 3,5 gives nothing. NaN fails
  // the comparison with its own floor and is refused too.
  if (!z || std::floor(*z) != *z || std::fabs(*z) > std::numeric_limits<int>::max()) return std::nullopt;
  return static_cast<int>(*z);
}

// An empty value leaves the key out, so readers can tell a missing entry by its absence.
void textSetzen(json& ziel, const char* feld, const std::string& wert) {
  if (!wert.empty()) ziel[feld] = wert;
}

// Ein gesetztes Ja/Nein-Feld: alles außer leer, „N“ und „0“ ist ja.
bool gesetzt(const std::string& t) { return !t.empty() && t != "N" && t != "n" && t != "0" && t != "false"; }

// HZ/KZ teilen ihre Feldnummern; p ist „HZ“ oder „KZ“.
Befund befundLesen(const XmlElement& z, const std::string& p) {
  Befund b;
  // The prefix decides more than the field names: with KZ the position is a depth, and
  // feststellungJson then accepts a finding without any position.
  b.schacht = p == "KZ";
  b.lage = z.zahlMitKomma(p + "001");
  b.kode = z.text(p + "002");
  b.ch1 = z.text(p + "014");
  b.ch2 = z.text(p + "015");
  b.q1 = z.zahlMitKomma(p + "003");
  b.q2 = z.zahlMitKomma(p + "004");
  // Text that is not a number is kept as written, so it still shows up in the description. q1
  // stays empty in that case, and feststellungJson then writes neither wert1 nor a unit.
  b.q1Text = b.q1 ? kommaZahl("%g", *b.q1) : z.text(p + "003");
  b.q2Text = b.q2 ? kommaZahl("%g", *b.q2) : z.text(p + "004");
  // Streckenschaden: Art und laufende Nummer in einem Feld („A01“ Anfang, „B01“ Ende).
  if (const std::string s = z.text(p + "005"); !s.empty()) {
    // A01 is split into A and 01. The number stays text, and streckenZusammenfassen compares it as
    // such, so start and end must spell it alike: 01 and 1 do not meet.
    b.streckeArt = std::string(1, static_cast<char>(std::toupper(static_cast<unsigned char>(s[0]))));
    b.streckeNummer = s.substr(1);
  }
  b.von = ganzzahl(z, p + "006");
  b.bis = ganzzahl(z, p + "007");
  b.sekunden = dwaVideoSekunden(z.text(p + "008"));
  b.foto = z.text(p + "009");
  b.kommentar = z.text(p + "010");
  // In dieser Fassung ist Feld 011 die Verbindung, keine Schadensklasse.
  b.verbindung = gesetzt(z.text(p + "011"));
  if (b.schacht) b.bereich = z.text("KZ013");
  // Zustandsklassen je Kriterium (Dichtheit, Standsicherheit, Betriebssicherheit): die schwerste zählt.
  std::optional<int> schwerste;
  // The smallest class is the most severe, so 3, 1 and 4 give 1. Values outside 0 to 5 are passed
  // over, and without a usable value the class stays empty.
  for (const char* feld : {"206", "207", "208"})
    if (const auto k = ganzzahl(z, p + feld); k && *k >= 0 && *k <= 5 && (!schwerste || *k < *schwerste)) schwerste = k;
  b.zustandsklasse = schwerste;
  return b;
}

// Kopf einer Inspektion (HI/KI teilen ihre Feldnummern).
InspektionSatz inspektionsKopf(const XmlElement& i, const std::string& p, const std::string& objekt,
                               std::vector<std::string>& warnungen) {
  InspektionSatz s;
  s.haltung = objekt;
  const std::string datum = i.text(p + "104");
  // An unreadable date costs the inspection its date but not its findings; the warning names the
  // object. An empty date passes without a warning.
  if (const auto d = dwaDatum(datum)) s.datum = *d;
  else if (!datum.empty()) warnungen.push_back("Inspektion " + objekt + ": Datum „" + datum + "“ nicht lesbar – ohne Datum übernommen");
  // The colon must be the third character, so 14:30 and 14:30:00 are taken, while 9:30 is dropped.
  // Anything after the eighth character is cut off.
  if (const std::string zeit = i.text(p + "105"); zeit.size() >= 5 && zeit[2] == ':') s.uhrzeit = zeit.substr(0, 8);
  textSetzen(s.angaben, "firma", i.text(p + "111"));
  textSetzen(s.angaben, "untersucher", i.text(p + "112"));
  if (const auto g = i.text(p + "004"); !g.empty()) s.angaben["grund"] = dwaGrund(g);
  if (const auto k = i.text(p + "005"); !k.empty()) s.angaben["kodiersystem"] = dwaKodiersystem(k);
  if (const auto v = i.text(p + "103"); !v.empty()) s.angaben["verfahren"] = dwaVerfahren(v);
  s.film = i.text(p + "116");
  return s;
}

void befundeLesen(InspektionSatz& s, const XmlElement& i, const std::string& p) {
  for (const auto& z : i.kinder(p)) {
    json f = feststellungJson(befundLesen(z, p));
    // feststellungJson returns null for a pipe finding without a station. Such rows are counted
    // here so that their loss can be reported.
    if (f.is_null()) ++s.ohneStation;
    else s.feststellungen.push_back(std::move(f));
  }
  // Merging has to wait until all rows are in, because the end of a continuous defect is matched
  // with a start found earlier in the list.
  streckenZusammenfassen(s.feststellungen);
}

// Startknoten der Inspektion: HI102 nennt ihn („O“ Schacht oben, „U“ Schacht unten, oder sein Name),
// sonst folgt er aus HI101 („I“/„O“ in Fließrichtung ab oben, „G“/„U“ gegen sie ab unten).
std::string richtungAus(const std::string& hi101, const std::string& hi102, const HaltungSatz& h) {
  // The capitals serve the comparison with the letters only. Node names are compared with the
  // unchanged hi102, so their case matters.
  std::string bezug = hi102, richtung = hi101;
  for (auto* t : {&bezug, &richtung})
    for (auto& c : *t) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  // Without the test for an empty name, a missing HI102 would equal a missing inlet node and
  // wrongly settle the direction before HI101 is looked at.
  if (bezug == "O" || (!h.zulauf.empty() && hi102 == h.zulauf)) return "O";
  if (bezug == "U" || (!h.ablauf.empty() && hi102 == h.ablauf)) return "U";
  // D is accepted as a further letter for the direction of flow. If neither field decides, the
  // result is empty and the direction stays open.
  if (richtung == "I" || richtung == "O" || richtung == "D") return "O";
  if (richtung == "G" || richtung == "U") return "U";
  return "";
}

}  // namespace

std::optional<std::string> dwaDatum(std::string_view t) {
  // The bounds test inside the loop lets the helper be asked about any position, even past the end
  // of the text.
  auto ziffern = [&](std::size_t von, std::size_t n) {
    for (std::size_t i = von; i < von + n; ++i)
      if (i >= t.size() || t[i] < '0' || t[i] > '9') return false;
    return true;
  };
  // Only digits and separators at fixed places are tested, not the calendar. Text after the tenth
  // character is ignored, so 2014-07-01T08:30 gives 2014-07-01, whereas 1.7.2014 is too short for
  // either form.
  if (t.size() >= 10 && ziffern(0, 4) && t[4] == '-' && ziffern(5, 2) && t[7] == '-' && ziffern(8, 2))
    return std::string(t.substr(0, 10));
  if (t.size() >= 10 && ziffern(0, 2) && t[2] == '.' && ziffern(3, 2) && t[5] == '.' && ziffern(6, 4))
    return std::string(t.substr(6, 4)) + "-" + std::string(t.substr(3, 2)) + "-" + std::string(t.substr(0, 2));
  return std::nullopt;
}

std::optional<double> dwaVideoSekunden(std::string_view t) {
  // Mehr als 10^9 s (über 30 Jahre) ist kein Zählerstand eines Films.
  constexpr double kHoechstens = 1e9;
  if (t.empty()) return std::nullopt;
  // The parts between colons are collected as numbers, and their meaning is settled at the end by
  // how many there are. The list starts with one part, so back() is valid from the first digit on.
  std::vector<double> teile{0};
  bool ziffer = false;
  for (char c : t) {
    if (c >= '0' && c <= '9') {
      teile.back() = teile.back() * 10 + (c - '0');
      ziffer = true;
    } else if (c == ':') {
      // A colon needs a digit before it, and a fifth part is refused. This rules out texts such as
      // :30 and 1::5.
      if (!ziffer || teile.size() == 4) return std::nullopt;
      teile.push_back(0);
      ziffer = false;
    } else if ((c == ',' || c == '.') && teile.size() == 1) {
      // Sekunden mit Nachkommastellen: Rest als Bruch.
      const auto rest = dezimal("0." + std::string(t.substr(t.find(c) + 1)));
      if (!rest || !ziffer || teile[0] > kHoechstens) return std::nullopt;
      // Decimals are accepted only while there is a single part: 83,5 gives 83.5 seconds, but
      // 12:30,5 falls through to the last branch and gives nothing.
      return teile[0] + *rest;
    } else {
      return std::nullopt;
    }
  }
  if (!ziffer || teile[0] > kHoechstens) return std::nullopt;
  // Nach den Stunden (oder Minuten) zählen Minuten und Sekunden unter 60, Bilder unter 100.
  for (std::size_t i = 1; i < teile.size(); ++i)
    if (teile[i] >= (i == 3 ? 100 : 60)) return std::nullopt;
  // The first part has no limit of 60, so 75:10 gives 4510 seconds. With four parts, 01:02:03:12
  // gives 3723 seconds plus 12/25, which is 3723.48.
  double sekunden = teile[0];
  if (teile.size() == 2) sekunden = teile[0] * 60 + teile[1];
  if (teile.size() >= 3) sekunden = (teile[0] * 60 + teile[1]) * 60 + teile[2];
  if (teile.size() == 4) sekunden += teile[3] / 25.0;
  // The limit is tested again because hours and minutes are multiplied: 300000 hours pass the
  // first test but come to 1.08 billion seconds.
  if (sekunden > kHoechstens) return std::nullopt;
  return sekunden;
}

DwaObjekt dwaKnotenLesen(const XmlElement& kg) {
  DwaObjekt o;
  o.art = "Knoten";
  o.name = kg.text("KG001");
  KnotenSatz k;
  k.name = o.name;
  const std::string art = kg.text("KG305");
  k.schacht = art.empty() || art == "S" || art == "s" || art == "R" || art == "r";
  // A missing kind is treated as a manhole both in the flag and in the name, so the two must be
  // changed together.
  k.art = art.empty() ? "Schacht" : dwaKnotenart(art);
  const auto deckel = geometrie(kg, "D"), sohle = geometrie(kg, "B");
  if (!deckel.empty()) k.deckel = deckel.front();
  else if (LandPunkt p{kg.zahlMitKomma("KG201"), kg.zahlMitKomma("KG202"), kg.zahlMitKomma("KG204")}; p.hatLage() || p.hoehe)
    k.deckel = p;
  if (!sohle.empty()) k.sohle = sohle.front();
  else if (LandPunkt p{kg.zahlMitKomma("KG206"), kg.zahlMitKomma("KG207"), kg.zahlMitKomma("KG209")}; p.hatLage() || p.hoehe)
    k.sohle = p;
  // An invert known only by its height takes the position of the cover, so that it has a place on
  // the map.
  if (k.sohle && !k.sohle->hatLage() && k.deckel) k.sohle->rechts = k.deckel->rechts, k.sohle->hoch = k.deckel->hoch;
  // Only when neither cover nor invert was found does the first located point of any geometry
  // object stand in, whatever its identifier.
  if (!k.deckel && !k.sohle)
    for (const auto& go : kg.kinder("GO"))
      for (const auto& gp : go.kinder("GP"))
        if (LandPunkt p = punktLesen(gp); !k.sonst && p.hatLage()) k.sonst = p;
  k.tiefe = kg.zahlMitKomma("KG211");
  bezugLesen(kg, k.crsLage, o.crsHoehe);
  // Schachtlänge und -breite in mm.
  const double mass = std::max(kg.zahlMitKomma("KG308").value_or(0), kg.zahlMitKomma("KG309").value_or(0));
  if (mass > 0) {
    // The larger side is a diameter in millimetres, and dividing by 2000 gives the radius in
    // metres: 1000 becomes 0.5. A radius outside the limits is kept apart in radiusVerworfen, not
    // clamped.
    const double r = mass / 2000.0;
    if (r >= kSchachtRadiusMin && r <= kSchachtRadiusMax) k.radius = r;
    else k.radiusVerworfen = r;
  }
  for (const auto& ki : kg.kinder("KI")) {
    InspektionSatz s = inspektionsKopf(ki, "KI", o.name, o.warnungen);
    s.schacht = true;
    befundeLesen(s, ki, "KZ");
    o.inspektionen.push_back(std::move(s));
  }
  o.knoten = std::move(k);
  return o;
}

DwaObjekt dwaHaltungLesen(const XmlElement& hg) {
  DwaObjekt o;
  o.name = hg.text("HG001");
  HaltungSatz h;
  h.name = o.name;
  // Both end nodes must be read before the inspections, since richtungAus compares HI102 with
  // them.
  h.zulauf = hg.text("HG003");
  h.ablauf = hg.text("HG004");
  // HG006 „H“ (oder leer) ist eine Haltung; alles andere eine Anschlussleitung.
  const std::string typ = hg.text("HG006");
  h.anschluss = !typ.empty() && typ != "H" && typ != "h";
  o.art = h.anschluss ? "Anschlussleitung" : "Haltung";
  if (h.anschluss && !hg.text("HG012").empty())
    h.anschlussAn = AnschlussAn{hg.text("HG012"), hg.zahlMitKomma("HG007"), ganzzahl(hg, "HG009")};
  h.geometrie = geometrie(hg, "H");
  bezugLesen(hg, h.crsLage, o.crsHoehe);
  // Ohne Geometrieobjekt: die Lage der Sohlpunkte oben und unten, wenn sie angegeben ist.
  if (h.geometrie.size() < 2) {
    const LandPunkt oben{hg.zahlMitKomma("HG201"), hg.zahlMitKomma("HG202"), std::nullopt};
    const LandPunkt unten{hg.zahlMitKomma("HG206"), hg.zahlMitKomma("HG207"), std::nullopt};
    // Both ends are needed, otherwise the geometry stays as it was. These points carry no height,
    // so the invert levels below then come from HG204 and HG209.
    if (oben.hatLage() && unten.hatLage()) h.geometrie = {oben, unten};
  }
  // Höhen: die der Punkte an den Enden, sonst HG204/HG209.
  h.sohleZulauf = !h.geometrie.empty() && h.geometrie.front().hoehe ? h.geometrie.front().hoehe : hg.zahlMitKomma("HG204");
  h.sohleAblauf = !h.geometrie.empty() && h.geometrie.back().hoehe ? h.geometrie.back().hoehe : hg.zahlMitKomma("HG209");
  h.profilhoehe = hg.zahlMitKomma("HG307");
  // HG306 steps in only when HG307 holds no number.
  if (!h.profilhoehe) h.profilhoehe = hg.zahlMitKomma("HG306");
  h.laenge = hg.zahlMitKomma("HG310");
  if (const auto w = hg.text("HG304"); !w.empty()) h.werkstoff = dwaWerkstoff(w);

  json& st = h.stammdaten;
  textSetzen(st, "strasse", hg.text("HG102"));
  textSetzen(st, "ort", hg.text("HG104"));
  textSetzen(st, "schachtOben", h.zulauf);
  textSetzen(st, "schachtUnten", h.ablauf);
  // The master data keep the level as given in the field, which can differ from sohleZulauf when
  // the geometry supplied that one.
  if (const auto z = hg.zahlMitKomma("HG204")) st["sohleOben"] = *z;
  if (const auto z = hg.zahlMitKomma("HG209")) st["sohleUnten"] = *z;
  if (const auto g = hg.zahlMitKomma("HG311")) st["gefaelle"] = *g;
  textSetzen(st, "baujahr", hg.text("HG303"));
  if (const auto k = hg.text("HG301"); !k.empty()) st["kanalart"] = dwaKanalart(k);
  if (const auto n = hg.text("HG302"); !n.empty()) st["nutzung"] = dwaNutzung(n);
  if (const auto p = hg.text("HG305"); !p.empty()) st["profil"] = dwaProfil(p);

  for (const auto& hi : hg.kinder("HI")) {
    InspektionSatz s = inspektionsKopf(hi, "HI", o.name, o.warnungen);
    s.anschluss = h.anschluss;
    s.anschlussAn = h.anschlussAn;
    s.zulauf = h.zulauf;
    s.ablauf = h.ablauf;
    s.richtung = richtungAus(hi.text("HI101"), hi.text("HI102"), h);
    befundeLesen(s, hi, "HZ");
    // Die Länge der Inspektion: Station ihres Endes (BCE Endknoten, BDC vorher beendet).
    for (const auto& f : s.feststellungen) {
      const std::string kode = f.value("code", "");
      // A later match overwrites an earlier one, so the last BCE or BDC with a station sets the
      // length.
      if ((kode.starts_with("BCE") || kode.starts_with("BDC")) && f.contains("station")) s.laenge = f["station"].get<double>();
    }
    o.inspektionen.push_back(std::move(s));
  }
  // h is moved out only now, because the loop above still reads it and st refers to its master
  // data.
  o.haltung = std::move(h);
  return o;
}

}  // namespace vl::imp
