// isybau_lesen.cpp – einzelne Sätze (Anlage, Inspektion, Film) aus ihrem Teilbaum lesen.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

#include "isybau_daten.hpp"
#include "isybau_kodes.hpp"

namespace vl::imp {

namespace {

using json = nlohmann::json;

LandPunkt punktLesen(const XmlElement& p) {
  return LandPunkt{p.zahl("Rechtswert"), p.zahl("Hochwert"), p.zahl("Punkthoehe")};
}

std::optional<int> ganzzahl(const XmlElement& e, std::string_view name) {
  const auto z = e.zahl(name);
  // Außerhalb von int wäre die Umwandlung undefiniert; solche Werte sind ohnehin keine Klasse oder Uhrzeit.
  if (!z || std::floor(*z) != *z || *z < std::numeric_limits<int>::min() || *z > std::numeric_limits<int>::max())
    return std::nullopt;
  return static_cast<int>(*z);
}

// Bildnummern nur, soweit double sie genau trägt (2^53): Differenzen und Summen bleiben in int64.
constexpr double kGroessteBildnummer = 9007199254740992.0;

std::optional<std::int64_t> bildNummer(std::optional<double> z) {
  if (!z || !(std::fabs(*z) <= kGroessteBildnummer)) return std::nullopt;
  return static_cast<std::int64_t>(*z);
}

// Halbes größtes der beiden Maße. Das Schema gibt sie in Metern (Dezimalzahl mit zwei
// Nachkommastellen, unter 100), anders als Profilhöhen, die ganze Millimeter sind.
std::optional<double> radiusAus(const XmlElement& e, std::string_view laenge, std::string_view breite) {
  const auto l = e.zahl(laenge), b = e.zahl(breite);
  const double m = std::max(l.value_or(0), b.value_or(0));
  if (m <= 0) return std::nullopt;
  return m / 2.0;
}

KnotenSatz knotenLesen(const XmlElement& anlage, const XmlElement& knoten) {
  KnotenSatz k;
  k.name = anlage.text("Objektbezeichnung");
  const XmlElement schacht = knoten.kind("Schacht");
  k.schacht = static_cast<bool>(schacht);
  if (schacht) {
    k.tiefe = schacht.zahl("Schachttiefe");
    k.radius = radiusAus(schacht.kind("Unterteil"), "LaengeUnterteil", "BreiteUnterteil");
    if (!k.radius) k.radius = radiusAus(schacht.kind("Aufbau"), "LaengeAufbau", "BreiteAufbau");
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
    if (art == "DMP" && !k.deckel) k.deckel = lp;
    else if (art == "SMP" && !k.sohle) k.sohle = lp;
    else if (!k.sonst && lp.hatLage()) k.sonst = lp;
  }
  return k;
}

void anhaengen(std::vector<LandPunkt>& linie, const LandPunkt& p) {
  if (!p.hatLage()) return;
  if (!linie.empty() && linie.back().rechts == p.rechts && linie.back().hoch == p.hoch) {
    if (!linie.back().hoehe) linie.back().hoehe = p.hoehe;
    return;
  }
  linie.push_back(p);
}

HaltungSatz haltungLesen(const XmlElement& anlage, const XmlElement& kante) {
  HaltungSatz h;
  h.name = anlage.text("Objektbezeichnung");
  h.zulauf = kante.text("KnotenZulauf");
  h.ablauf = kante.text("KnotenAblauf");
  h.sohleZulauf = kante.zahl("SohlhoeheZulauf");
  h.sohleAblauf = kante.zahl("SohlhoeheAblauf");
  h.laenge = kante.zahl("Laenge");
  h.werkstoff = kante.text("Material");
  h.profilhoehe = kante.kind("Profil").zahl("Profilhoehe");
  const XmlElement geo = anlage.kind("Geometrie");
  h.crsLage = geo.text("CRSLage");
  // Kanten der Reihe nach: Start, der Mittelpunkt eines Bogens, Ende.
  for (const auto& k : geo.pfad({"Geometriedaten", "Kanten"}).kinder("Kante")) {
    anhaengen(h.geometrie, punktLesen(k.kind("Start")));
    if (const auto mitte = k.kind("Mitte")) anhaengen(h.geometrie, punktLesen(mitte));
    anhaengen(h.geometrie, punktLesen(k.kind("Ende")));
  }
  return h;
}

// Stunde 1–12 am Umfang; 0, 12, 24 … und negative Angaben landen auf dem Zifferblatt.
int uhrStunde(int h) {
  const int rest = ((h % 12) + 12) % 12;
  return rest == 0 ? 12 : rest;
}

json feststellungLesen(const XmlElement& z) {
  json f = json::object();
  const auto station = z.zahl("Station");
  if (!station) return nullptr;
  const std::string kode = z.text("InspektionsKode");
  const std::string ch1 = z.text("Charakterisierung1"), ch2 = z.text("Charakterisierung2");
  const auto q1 = z.zahl("Quantifizierung1Numerisch"), q2 = z.zahl("Quantifizierung2Numerisch");
  const std::string q1Text = q1 ? kommaZahl("%g", *q1) : z.text("Quantifizierung1Text");
  const std::string q2Text = q2 ? kommaZahl("%g", *q2) : z.text("Quantifizierung2Text");
  const auto von = ganzzahl(z, "PositionVon"), bis = ganzzahl(z, "PositionBis");
  const std::string kommentar = z.text("Kommentar");
  const bool werkstoffWechsel = kode.starts_with("AED") && !ch1.empty();

  const XmlElement k = z.kind("Klassifizierung");
  auto kriterium = [&](const char* name, const char* art) {
    const XmlElement e = k.kind(name);
    const std::string a(art);
    return KriteriumKlassen{ganzzahl(e, "SK" + a + "vManu"), ganzzahl(e, "SK" + a + "eAuto"), ganzzahl(e, "SK" + a + "vAuto")};
  };
  const auto zustand = massgebendeKlasse(kriterium("Dichtheit", "D"), kriterium("Standsicherheit", "S"),
                                         kriterium("Betriebssicherheit", "B"), ganzzahl(k, "MaxSKeAuto"));

  // Text: Bedeutung, Charakterisierungen, Mengen, Lage am Umfang, Klasse, dann der Kommentar.
  std::vector<std::string> teile;
  const auto bedeutung = kodeBedeutung(kode);
  teile.emplace_back(bedeutung.empty() ? kode : std::string(bedeutung));
  if (!ch1.empty() || !ch2.empty())
    teile.push_back("Charakterisierung " + ch1 + (ch1.empty() || ch2.empty() ? "" : "/") + ch2);
  if (kode.starts_with("AEC") && q1) {
    teile.push_back(q1Text + " mm");  // neue Profilhöhe, so wie die Wechselerkennung sie im Text sucht
  } else {
    if (!q1Text.empty()) teile.push_back("Quantifizierung 1: " + q1Text);
    if (!q2Text.empty()) teile.push_back("Quantifizierung 2: " + q2Text);
  }
  json uhr = nullptr;
  if (von) {
    const int a = uhrStunde(*von);
    if (bis && uhrStunde(*bis) != a) {
      uhr = json::array({a, uhrStunde(*bis)});
      teile.push_back(std::to_string(a) + "-" + std::to_string(uhrStunde(*bis)) + " Uhr");
    } else {
      uhr = json::array({a});
      teile.push_back(std::to_string(a) + " Uhr");
    }
  }
  if (zustand) teile.push_back("Zustandsklasse " + std::to_string(*zustand));
  std::string text;
  for (const auto& t : teile) text += (text.empty() ? "" : ", ") + t;
  if (!kommentar.empty()) text += " – " + kommentar;
  // Der neue Werkstoff steht am Ende: die Wechselerkennung nimmt den Rest nach „Werkstoff,“.
  if (werkstoffWechsel) text += ", Werkstoff, " + werkstoffName(ch1);

  f["station"] = *station;
  f["code"] = kode;
  f["text"] = text;
  if (!uhr.is_null()) f["uhr"] = uhr;
  if (const auto kl = schadensklasse(zustand); !kl.empty()) f["klasse"] = kl;
  if (q1) f["wert1"] = *q1;
  if (!ch1.empty()) f["kennzeichen"] = ch1;
  if (const auto tc = z.text("Timecode"); !tc.empty()) f["_timecode"] = tc;
  else if (const auto fr = bildNummer(z.zahl("Frame"))) f["_frame"] = *fr;
  if (const auto foto = z.text("Fotodatei"); !foto.empty()) f["_foto"] = foto;
  return f;
}

}  // namespace

Anlage anlageLesen(const XmlElement& anlage) {
  Anlage a;
  if (const auto knoten = anlage.kind("Knoten")) a.knoten = knotenLesen(anlage, knoten);
  else if (const auto kante = anlage.kind("Kante"); kante && kante.kind("Haltung")) a.haltung = haltungLesen(anlage, kante);
  else if (kante && kante.kind("Leitung")) a.anschlussleitung = anlage.text("Objektbezeichnung");
  return a;
}

Inspektion inspektionLesen(const XmlElement& anlage) {
  Inspektion ins;
  const XmlElement optisch = anlage.kind("OptischeInspektion");
  if (optisch.kind("Knoten")) {
    ins.schacht = true;
    return ins;
  }
  const XmlElement rohr = optisch.kind("Rohrleitung");
  // Anlagentyp 2 sind Anschlussleitungen: sie haben keinen Platz im Netz der Haltungen.
  if (!rohr) return ins;
  if (anlage.text("Anlagentyp") == "2") {
    ins.anschlussleitung = anlage.text("Objektbezeichnung");
    return ins;
  }
  InspektionSatz s;
  s.haltung = anlage.text("Objektbezeichnung");
  s.datum = optisch.text("Inspektionsdatum");
  s.richtung = rohr.text("Inspektionsrichtung");
  s.laenge = rohr.zahl("Inspektionslaenge");
  const XmlElement grund = rohr.kind("RGrunddaten");
  s.zulauf = grund.text("KnotenZulauf");
  s.ablauf = grund.text("KnotenAblauf");
  s.werkstoff = grund.text("Material");
  s.profilhoehe = grund.zahl("Profilhoehe");
  for (const auto& z : rohr.kind("Inspektionsdaten").kinder("RZustand")) {
    json f = feststellungLesen(z);
    if (f.is_null()) ++s.ohneStation;
    else s.feststellungen.push_back(std::move(f));
  }
  ins.rohr = std::move(s);
  return ins;
}

FilmSatz filmLesen(const XmlElement& film) {
  FilmSatz f;
  f.name = film.text("Filmname");
  const XmlElement frame = film.kind("Frame");
  if (const auto fps = frame.zahl("fps"); fps && *fps > 0 && std::isfinite(*fps)) f.fps = *fps;
  if (const auto start = bildNummer(frame.zahl("Start"))) f.start = *start;
  for (const auto& o : film.kind("Offsets").kinder("Offset")) {
    const auto tc = bildNummer(o.zahl("TcFrameNr")), mpeg = bildNummer(o.zahl("MPEGFrameNr"));
    if (tc && mpeg) f.offsets.emplace_back(*tc, *mpeg);
  }
  std::sort(f.offsets.begin(), f.offsets.end());
  for (const auto& o : film.kind("FilmObjekte").kinder("FilmObjekt"))
    if (const auto typ = o.text("Typ"); typ.empty() || typ == "1") f.haltungen.push_back(o.text("Objektbezeichnung"));
  return f;
}

std::optional<std::int64_t> timecodeFrame(std::string_view timecode, double fps) {
  if (timecode.empty() || timecode.size() > 8) return std::nullopt;
  std::int64_t wert = 0;
  for (char c : timecode) {
    if (c < '0' || c > '9') return std::nullopt;
    wert = wert * 10 + (c - '0');
  }
  const std::int64_t ff = wert % 100, ss = wert / 100 % 100, mm = wert / 10000 % 100, hh = wert / 1000000;
  const double bild = std::round(static_cast<double>((hh * 60 + mm) * 60 + ss) * fps);
  if (!(bild <= kGroessteBildnummer)) return std::nullopt;
  return static_cast<std::int64_t>(bild) + ff;
}

double filmSekunden(const FilmSatz& film, std::int64_t frame) {
  std::int64_t imFilm = frame - film.start;
  for (const auto& [tc, mpeg] : film.offsets)
    if (tc <= frame) imFilm = frame - tc + mpeg;
  return std::max(0.0, static_cast<double>(imFilm) / film.fps);
}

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
