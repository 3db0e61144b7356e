// isybau_lesen.cpp – einzelne Sätze (Anlage, Inspektion, Film) aus ihrem Teilbaum lesen.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <limits>

#include "isybau_daten.hpp"
#include "feststellung.hpp"
#include "isybau_kodes.hpp"

namespace vl::imp {

namespace {

using json = nlohmann::json;

LandPunkt punktLesen(const XmlElement& p) {
  return LandPunkt{p.zahl("Rechtswert"), p.zahl("Hochwert"), p.zahl("Punkthoehe")};
}

// Returns a value only if the number is whole: 3 gives 3, while 2.5 and a missing field give
// nothing. NaN fails the floor comparison, since it is unequal to itself, and infinities fail the
// range test.
std::optional<int> ganzzahl(const XmlElement& e, std::string_view name) {
  const auto z = e.zahl(name);
  // Außerhalb von int wäre die Umwandlung undefiniert; solche Werte sind ohnehin keine Klasse oder Uhrzeit.
  if (!z || std::floor(*z) != *z || *z < std::numeric_limits<int>::min() || *z > std::numeric_limits<int>::max())
    return std::nullopt;
  return static_cast<int>(*z);
}

// Bildnummern nur, soweit double sie genau trägt (2^53): Differenzen und Summen bleiben in int64.
constexpr double kGroessteBildnummer = 9007199254740992.0;

// The negated comparison also turns NaN away, because any comparison with NaN is false. The cast
// drops decimals towards zero, so 12.9 becomes 12.
std::optional<std::int64_t> bildNummer(std::optional<double> z) {
  if (!z || !(std::fabs(*z) <= kGroessteBildnummer)) return std::nullopt;
  return static_cast<std::int64_t>(*z);
}

// Halbes größtes der beiden Maße. Das Schema gibt sie in Metern (Dezimalzahl mit zwei
// Nachkommastellen, unter 100), anders als Profilhöhen, die ganze Millimeter sind.
std::optional<double> radiusAus(const XmlElement& e, std::string_view laenge, std::string_view breite) {
  const auto l = e.zahl(laenge), b = e.zahl(breite);
  // A missing measure counts as 0, so a single given measure is enough. With 1.00 and 0.80 the
  // larger wins and the radius is 0.5; if both are missing or 0, there is no radius rather than a
  // zero one.
  const double m = std::max(l.value_or(0), b.value_or(0));
  if (m <= 0) return std::nullopt;
  return m / 2.0;
}

KnotenSatz knotenLesen(const XmlElement& anlage, const XmlElement& knoten) {
  KnotenSatz k;
  k.name = anlage.text("Objektbezeichnung");
  const XmlElement schacht = knoten.kind("Schacht");
  k.schacht = static_cast<bool>(schacht);
  k.art = schacht ? "Schacht" : knoten.kind("Anschlusspunkt") ? "Anschlusspunkt" : knoten.kind("Bauwerk") ? "Bauwerk" : "Knoten";
  if (schacht) {
    k.tiefe = schacht.zahl("Schachttiefe");
    k.radius = radiusAus(schacht.kind("Unterteil"), "LaengeUnterteil", "BreiteUnterteil");
    // The measures of Aufbau are used only when Unterteil yields no radius at all. An Unterteil
    // radius outside the limits does not lead here; it is discarded below without a second
    // attempt.
    if (!k.radius) k.radius = radiusAus(schacht.kind("Aufbau"), "LaengeAufbau", "BreiteAufbau");
    // Written as a negated range so that NaN is rejected too. The rejected value moves to
    // radiusVerworfen, so a caller can tell an implausible radius from a missing one; at most one
    // of the two fields is set.
    if (k.radius && !(*k.radius >= kSchachtRadiusMin && *k.radius <= kSchachtRadiusMax)) {
      k.radiusVerworfen = k.radius;
      k.radius.reset();
    }
  }
  const XmlElement geo = anlage.kind("Geometrie");
  k.crsLage = geo.text("CRSLage");
  for (const auto& p : geo.pfad({"Geometriedaten", "Knoten"}).kinder("Punkt")) {
    const std::string art = p.text("PunktattributAbwasser");
    LandPunkt lp = punktLesen(p);
    // The first DMP and the first SMP win. A later point with the same attribute falls through to
    // the last branch and can still become sonst, provided it has a position and sonst is free.
    if (art == "DMP" && !k.deckel) k.deckel = lp;
    else if (art == "SMP" && !k.sohle) k.sohle = lp;
    else if (!k.sonst && lp.hatLage()) k.sonst = lp;
  }
  return k;
}

// Adds a point to the line unless it lacks a position or repeats the last one. Neighbouring edges
// share an end point, so A-B followed by B-C gives A, B, C instead of a zero-length piece at B.
// The comparison is exact, without tolerance.
void anhaengen(std::vector<LandPunkt>& linie, const LandPunkt& p) {
  if (!p.hatLage()) return;
  if (!linie.empty() && linie.back().rechts == p.rechts && linie.back().hoch == p.hoch) {
    // The repeated point may carry the height that the first one lacked; a height already present
    // is kept.
    if (!linie.back().hoehe) linie.back().hoehe = p.hoehe;
    return;
  }
  linie.push_back(p);
}

// Wo eine Anschlussleitung an ihre Haltung kommt (Anschlussdaten der Stamm- wie der Zustandsdaten).
std::optional<AnschlussAn> anschlussLesen(const XmlElement& daten) {
  // Without the name of the pipe it joins, a connection cannot be assigned, so a distance on its
  // own is dropped.
  if (!daten || daten.text("Objektbezeichnung").empty()) return std::nullopt;
  return AnschlussAn{daten.text("Objektbezeichnung"), daten.zahl("Entfernung"), std::nullopt};
}

// Creates the key only for non-empty text. A missing key therefore means "not stated", and readers
// of the JSON never meet an empty string written here.
void textSetzen(json& ziel, const char* feld, const std::string& wert) {
  if (!wert.empty()) ziel[feld] = wert;
}

HaltungSatz haltungLesen(const XmlElement& anlage, const XmlElement& kante) {
  HaltungSatz h;
  h.name = anlage.text("Objektbezeichnung");
  h.zulauf = kante.text("KnotenZulauf");
  h.ablauf = kante.text("KnotenAblauf");
  h.sohleZulauf = kante.zahl("SohlhoeheZulauf");
  h.sohleAblauf = kante.zahl("SohlhoeheAblauf");
  h.laenge = kante.zahl("Laenge");
  if (const auto w = kante.text("Material"); !w.empty()) h.werkstoff = werkstoffName(w);
  // Child lookups are chained without checks here and elsewhere. This relies on a missing element
  // behaving as an empty one that yields no values.
  h.profilhoehe = kante.kind("Profil").zahl("Profilhoehe");
  if (const XmlElement leitung = kante.kind("Leitung")) {
    h.anschluss = true;
    h.anschlussAn = anschlussLesen(leitung.kind("Anschlussdaten"));
  }
  const XmlElement geo = anlage.kind("Geometrie");
  h.crsLage = geo.text("CRSLage");
  // Kanten der Reihe nach: Start, der Mittelpunkt eines Bogens, Ende.
  for (const auto& k : geo.pfad({"Geometriedaten", "Kanten"}).kinder("Kante")) {
    anhaengen(h.geometrie, punktLesen(k.kind("Start")));
    // Only arcs have a Mitte. It must go in between Start and Ende, because the order of the
    // points is the course of the line.
    if (const auto mitte = k.kind("Mitte")) anhaengen(h.geometrie, punktLesen(mitte));
    anhaengen(h.geometrie, punktLesen(k.kind("Ende")));
  }
  json& st = h.stammdaten;
  const XmlElement lage = anlage.kind("Lage");
  textSetzen(st, "strasse", lage.text("Strassenname"));
  textSetzen(st, "ort", lage.text("Ortsteilname"));
  textSetzen(st, "schachtOben", h.zulauf);
  textSetzen(st, "schachtUnten", h.ablauf);
  if (h.sohleZulauf) st["sohleOben"] = *h.sohleZulauf;
  if (h.sohleAblauf) st["sohleUnten"] = *h.sohleAblauf;
  // The slope is in per mille with two decimals: inverts of 52.50 and 52.30 over 40 m give 0.20 /
  // 40 * 1000 = 5. It is negative if the outlet lies higher. The length test prevents a division
  // by zero.
  if (h.sohleZulauf && h.sohleAblauf && h.laenge && *h.laenge > 0)
    st["gefaelle"] = std::round((*h.sohleZulauf - *h.sohleAblauf) / *h.laenge * 1000.0 * 100.0) / 100.0;
  textSetzen(st, "baujahr", anlage.text("Baujahr"));
  if (const auto art = anlage.text("Entwaesserungsart"); !art.empty()) st["kanalart"] = kanalartName(art);
  if (const auto p = kante.kind("Profil").text("Profilart"); !p.empty()) st["profil"] = profilartName(p);
  return h;
}

// Kodiersystem nach der Referenzliste des Auftrags, so kurz, wie der Nutzer es kennt.
std::string kodiersystemName(std::string_view k) {
  if (k == "1" || k == "2" || k == "3" || k == "7") return "DIN EN 13508-2";
  if (k == "4") return "ISYBAU 2001";
  if (k == "5") return "ISYBAU 1996";
  // An unknown code is passed on unchanged, so the user sees the raw value instead of nothing.
  return std::string(k);
}

std::string inspektionszweckName(std::string_view k) {
  static constexpr std::array<KodePaar, 8> kZwecke{{{"1", "Ersterfassung"},
                                                    {"2", "turnusmäßige Inspektion"},
                                                    {"3", "Abnahme"},
                                                    {"4", "Ende der Gewährleistung"},
                                                    {"5", "Nachuntersuchung"},
                                                    {"6", "vor Sanierung"},
                                                    {"7", "nach Sanierung"},
                                                    {"8", "TV-Überwachung bei Dichtheitsprüfung"}}};
  return nachschlagen(kZwecke, k);
}

std::string verfahrenName(std::string_view k) {
  if (k == "0") return "TV-Inspektion";
  if (k == "1") return "Begehung";
  if (k == "2") return "vom Schacht aus";
  return std::string(k);
}

Befund befundLesen(const XmlElement& z, bool schacht) {
  Befund b;
  b.schacht = schacht;
  // The position has a different field name in shafts than in pipes. The flag must match the kind
  // of element passed in, or the position is looked up under the wrong name and stays empty.
  b.lage = z.zahl(schacht ? "VertikaleLage" : "Station");
  b.kode = z.text("InspektionsKode");
  b.ch1 = z.text("Charakterisierung1");
  b.ch2 = z.text("Charakterisierung2");
  b.q1 = z.zahl("Quantifizierung1Numerisch");
  b.q2 = z.zahl("Quantifizierung2Numerisch");
  // The numeric value takes precedence and is written with a decimal comma, so 12.5 becomes
  // "12,5". The text field counts only when no number can be read.
  b.q1Text = b.q1 ? kommaZahl("%g", *b.q1) : z.text("Quantifizierung1Text");
  b.q2Text = b.q2 ? kommaZahl("%g", *b.q2) : z.text("Quantifizierung2Text");
  b.von = ganzzahl(z, "PositionVon");
  b.bis = ganzzahl(z, "PositionBis");
  b.kommentar = z.text("Kommentar");
  b.verbindung = z.text("Verbindung") == "true" || z.text("Verbindung") == "1";
  if (schacht) b.bereich = z.text("Schachtbereich");
  b.streckeArt = z.text("Streckenschaden");
  b.streckeNummer = z.text("StreckenschadenLfdNr");
  const XmlElement k = z.kind("Klassifizierung");
  // Builds the field names from the letter of the criterion: "D" reads SKDvManu, SKDeAuto and
  // SKDvAuto. The order of the three values must match the members of KriteriumKlassen.
  auto kriterium = [&](const char* name, const char* art) {
    const XmlElement e = k.kind(name);
    const std::string a(art);
    return KriteriumKlassen{ganzzahl(e, "SK" + a + "vManu"), ganzzahl(e, "SK" + a + "eAuto"), ganzzahl(e, "SK" + a + "vAuto")};
  };
  b.zustandsklasse = massgebendeKlasse(kriterium("Dichtheit", "D"), kriterium("Standsicherheit", "S"),
                                       kriterium("Betriebssicherheit", "B"), ganzzahl(k, "MaxSKeAuto"));
  b.timecode = z.text("Timecode");
  // The frame number is only a substitute for a missing timecode, so a finding never carries both.
  if (b.timecode.empty()) b.frame = bildNummer(z.zahl("Frame"));
  b.foto = z.text("Fotodatei");
  return b;
}

}  // namespace

// Sorts an object into at most one of three fields. A Knoten takes precedence over a Kante; an
// edge that is neither Haltung nor Leitung is only named in sonst. If neither element exists, the
// result stays empty.
Anlage anlageLesen(const XmlElement& anlage) {
  Anlage a;
  const XmlElement kante = anlage.kind("Kante");
  if (const auto knoten = anlage.kind("Knoten")) a.knoten = knotenLesen(anlage, knoten);
  else if (kante && (kante.kind("Haltung") || kante.kind("Leitung"))) a.haltung = haltungLesen(anlage, kante);
  else if (kante) a.sonst = kante.kind("Rinne") ? "Rinne" : kante.kind("Gerinne") ? "Gerinne" : "Kante";
  return a;
}

Inspektion inspektionLesen(const XmlElement& anlage) {
  Inspektion ins;
  const XmlElement optisch = anlage.kind("OptischeInspektion");
  const XmlElement rohr = optisch.kind("Rohrleitung"), knoten = optisch.kind("Knoten");
  // Without a pipe or node part there are no findings to read. The result then has no satz, only
  // the kind of inspection in sonst, which lets the caller report what was skipped.
  if (!rohr && !knoten) {
    ins.sonst = optisch.kind("Bauwerk")                  ? "Bauwerksinspektion"
                : anlage.kind("Dichtheitspruefungen") && !optisch ? "Dichtheitsprüfung"
                                                                  : "Inspektion";
    return ins;
  }
  InspektionSatz s;
  s.haltung = anlage.text("Objektbezeichnung");
  s.schacht = static_cast<bool>(knoten);
  s.anschluss = rohr && anlage.text("Anlagentyp") == "2";
  s.datum = optisch.text("Inspektionsdatum");
  // Cuts the time to hh:mm:ss, so "14:30:00.000" becomes "14:30:00". An empty text stays empty.
  s.uhrzeit = optisch.text("Uhrzeit").substr(0, 8);
  s.auftrag = optisch.text("Auftragskennung");
  textSetzen(s.angaben, "untersucher", optisch.text("NameUntersucher"));
  if (const auto v = optisch.text("Inspektionsverfahren"); !v.empty()) s.angaben["verfahren"] = verfahrenName(v);
  const XmlElement teil = rohr ? rohr : knoten;
  if (rohr) {
    s.richtung = rohr.text("Inspektionsrichtung");
    s.laenge = rohr.zahl("Inspektionslaenge");
    const XmlElement grund = rohr.kind("RGrunddaten");
    s.zulauf = grund.text("KnotenZulauf");
    s.ablauf = grund.text("KnotenAblauf");
    s.werkstoff = grund.text("Material");
    s.profilhoehe = grund.zahl("Profilhoehe");
    s.anschlussAn = anschlussLesen(grund.kind("Anschlussdaten"));
  }
  for (const auto& z : teil.kind("Inspektionsdaten").kinder(rohr ? "RZustand" : "KZustand")) {
    json f = feststellungJson(befundLesen(z, !rohr));
    // A finding that cannot be turned into JSON is counted, not silently lost.
    if (f.is_null()) ++s.ohneStation;
    else s.feststellungen.push_back(std::move(f));
  }
  // Must follow the loop, because it works on the complete list of findings.
  streckenZusammenfassen(s.feststellungen);
  ins.satz = std::move(s);
  return ins;
}

AuftragSatz auftragLesen(const XmlElement& auftrag) {
  AuftragSatz a;
  a.kennung = auftrag.text("Auftragskennung");
  textSetzen(a.angaben, "firma", auftrag.text("Auftragnehmer"));
  if (const auto k = auftrag.text("Kodiersystem"); !k.empty()) a.angaben["kodiersystem"] = kodiersystemName(k);
  if (const auto z = auftrag.text("Inspektionszweck"); !z.empty()) a.angaben["grund"] = inspektionszweckName(z);
  return a;
}

FilmSatz filmLesen(const XmlElement& film) {
  FilmSatz f;
  f.name = film.text("Filmname");
  f.auftrag = film.text("Auftragskennung");
  const XmlElement frame = film.kind("Frame");
  // filmSekunden divides by this rate, so zero, negative, infinite and NaN values are ignored and
  // the default of FilmSatz remains.
  if (const auto fps = frame.zahl("fps"); fps && *fps > 0 && std::isfinite(*fps)) f.fps = *fps;
  if (const auto start = bildNummer(frame.zahl("Start"))) f.start = *start;
  for (const auto& o : film.kind("Offsets").kinder("Offset")) {
    const auto tc = bildNummer(o.zahl("TcFrameNr")), mpeg = bildNummer(o.zahl("MPEGFrameNr"));
    // An offset is useful only as a pair; if either number is missing or too large, the entry is
    // dropped.
    if (tc && mpeg) f.offsets.emplace_back(*tc, *mpeg);
  }
  // filmSekunden depends on this ascending order by timecode frame.
  std::sort(f.offsets.begin(), f.offsets.end());
  for (const auto& o : film.kind("FilmObjekte").kinder("FilmObjekt")) {
    const std::string typ = o.text("Typ");
    f.objekte.push_back({o.text("Objektbezeichnung"), typ.empty() ? "1" : typ, o.text("Inspektionsrichtung")});
  }
  return f;
}

// Reads the digits from the right as hhmmssff, so leading zeros may be missing. At 25 frames per
// second "00012510" is 1 min 25 s and 10 frames: 85 * 25 + 10 = 2135. Empty text, more than eight
// characters or any non-digit gives nothing.
std::optional<std::int64_t> timecodeFrame(std::string_view timecode, double fps) {
  if (timecode.empty() || timecode.size() > 8) return std::nullopt;
  std::int64_t wert = 0;
  for (char c : timecode) {
    if (c < '0' || c > '9') return std::nullopt;
    wert = wert * 10 + (c - '0');
  }
  const std::int64_t ff = wert % 100, ss = wert / 100 % 100, mm = wert / 10000 % 100, hh = wert / 1000000;
  const double bild = std::round(static_cast<double>((hh * 60 + mm) * 60 + ss) * fps);
  // Also catches NaN and infinity from an unusable rate before the cast, which would be undefined
  // for them.
  if (!(bild <= kGroessteBildnummer)) return std::nullopt;
  return static_cast<std::int64_t>(bild) + ff;
}

double filmSekunden(const FilmSatz& film, std::int64_t frame) {
  std::int64_t imFilm = frame - film.start;
  // The last offset at or before the frame wins, which requires the sorted list. With offsets
  // (100, 0) and (500, 300), frame 600 becomes 600 - 500 + 300 = 400, or 16 s at 25 frames per
  // second. Before the first offset the distance from the film start applies.
  for (const auto& [tc, mpeg] : film.offsets)
    if (tc <= frame) imFilm = frame - tc + mpeg;
  // A frame before the start of the film would give a negative time and is set to 0.
  return std::max(0.0, static_cast<double>(imFilm) / film.fps);
}

// The pattern must contain exactly one conversion for a double. Results longer than 47 characters
// are cut off by snprintf.
std::string kommaZahl(const char* muster, double x) {
  char puffer[48];
  std::snprintf(puffer, sizeof puffer, muster, x);
  std::string s = puffer;
  for (auto& c : s)
    if (c == '.') c = ',';
  return s;
}

std::string zeitText(double sekunden) {
  // Mehr als 10^15 s (oder unendlich bei winziger Bildrate) ist keine Filmzeit; die Grenze hält die Umwandlung definiert.
  const auto s = static_cast<long long>(std::floor(sekunden > 0 ? std::min(sekunden, 1e15) : 0.0));
  char puffer[32];
  std::snprintf(puffer, sizeof puffer, "%02lld:%02lld:%02lld", s / 3600, s / 60 % 60, s % 60);
  return puffer;
}

}  // namespace vl::imp
