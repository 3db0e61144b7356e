// isybau_sammlung.cpp – die XML-Dateien im Strom lesen und ihre Sätze ablegen.
#include "isybau_sammlung.hpp"

#include <algorithm>

namespace vl::imp {

namespace fs = std::filesystem;
using json = nlohmann::json;

namespace {

json alsJson(const InspektionSatz& s) {
  json j = {{"haltung", s.haltung}, {"zulauf", s.zulauf},   {"ablauf", s.ablauf},
            {"richtung", s.richtung}, {"datum", s.datum}, {"werkstoff", s.werkstoff},
            {"ohneStation", s.ohneStation}};
  if (s.laenge) j["laenge"] = *s.laenge;
  if (s.profilhoehe) j["profilhoehe"] = *s.profilhoehe;
  j["feststellungen"] = s.feststellungen;
  return j;
}

InspektionSatz ausJson(json j) {
  InspektionSatz s;
  s.haltung = j.value("haltung", "");
  s.zulauf = j.value("zulauf", "");
  s.ablauf = j.value("ablauf", "");
  s.richtung = j.value("richtung", "");
  s.datum = j.value("datum", "");
  s.werkstoff = j.value("werkstoff", "");
  s.ohneStation = j.value("ohneStation", std::size_t{0});
  if (j.contains("laenge")) s.laenge = j["laenge"].get<double>();
  if (j.contains("profilhoehe")) s.profilhoehe = j["profilhoehe"].get<double>();
  s.feststellungen = std::move(j["feststellungen"]);
  return s;
}

}  // namespace

Sammlung::Sammlung(const fs::path& zwischendatei, Fortschritt fortschritt)
    : zwischenPfad_(zwischendatei), zwischen_(zwischendatei, std::ios::binary), fortschritt_(std::move(fortschritt)) {}

Ergebnis<void> Sammlung::dateiLesen(const fs::path& datei) {
  if (!zwischen_) return fehler("Zwischendatei kann nicht angelegt werden: " + zwischenPfad_.string());
  if (fortschritt_) fortschritt_("Lese " + datei.string());
  bool versionGelesen = false;
  auto wurzel = [&](const XmlWurzel& w) -> Ergebnis<void> {
    if (w.name != "Identifikation" || (w.namensraum != kNamensraum2013 && w.namensraum != kNamensraum2017))
      return fehler(datei.string() + " ist keine ISYBAU-XML-Datei (erwartet ist die Wurzel „Identifikation“ im "
                                     "Namensraum " + kNamensraum2013 + " oder " + kNamensraum2017 + ")");
    return {};
  };
  auto nimm = [&](const XmlElement& teilbaum) -> Ergebnis<void> {
    std::vector<NichtEndlich> nichtEndlich;
    const XmlElement e = teilbaum.mitMeldungen(nichtEndlich);
    const auto n = e.name();
    if (n == "Version") {
      // Die Version des Dokuments steht als erstes Kind der Wurzel; spätere (Aufträge) zählen nicht.
      if (!versionGelesen && version.empty()) version = e.text();
      versionGelesen = true;
    } else if (n == "Admindaten") {
      if (name.empty()) name = e.pfad({"Liegenschaft"}).text("Liegenschaftsbezeichnung");
      if (crsHoehe.empty()) crsHoehe = e.kind("Geometrie").text("CRSHoehe");
    } else if (n == "AbwassertechnischeAnlage") {
      Anlage a = anlageLesen(e);
      nichtEndlicheMelden(nichtEndlich, a.knoten ? "Knoten" : a.haltung ? "Haltung" : "Anlage", e, "Objektbezeichnung");
      if (a.knoten) {
        if (crsLage.empty()) crsLage = a.knoten->crsLage;
        const std::string k = a.knoten->name;
        if (knoten.insert_or_assign(k, std::move(*a.knoten)).second) knotenFolge.push_back(k);
      } else if (a.haltung) {
        if (crsLage.empty()) crsLage = a.haltung->crsLage;
        const std::string k = a.haltung->name;
        if (haltungen.insert_or_assign(k, std::move(*a.haltung)).second) haltungsFolge.push_back(k);
      } else if (a.anschlussleitung) {
        anschlussleitungen.insert(*a.anschlussleitung);
      }
    } else if (n == "InspizierteAbwassertechnischeAnlage") {
      Inspektion ins = inspektionLesen(e);
      nichtEndlicheMelden(nichtEndlich, "Inspektion", e, "Objektbezeichnung");
      if (ins.schacht) ++schachtInspektionen;
      if (ins.anschlussleitung) anschlussleitungen.insert(*ins.anschlussleitung);
      if (ins.rohr)
        if (auto ok = inspektionAblegen(std::move(*ins.rohr)); !ok) return ok;
    } else if (n == "Filme") {
      for (const auto& f : e.kinder("Film")) {
        filme.push_back(filmLesen(f));
        nichtEndlicheMelden(nichtEndlich, "Film", f, "Filmname");
        nichtEndlich.clear();
      }
    }
    return {};
  };
  return xmlStromLesen(datei, wurzel,
                       {"Version", "Admindaten", "AbwassertechnischeAnlage", "InspizierteAbwassertechnischeAnlage", "Filme"},
                       nimm);
}

// Ein Satz je Objekt: jedes Feld einmal, mit seinem ersten Text und wie oft es vorkam.
void Sammlung::nichtEndlicheMelden(const std::vector<NichtEndlich>& felder, std::string_view art,
                                   const XmlElement& objekt, std::string_view namensfeld) {
  if (felder.empty()) return;
  std::vector<std::pair<const NichtEndlich*, std::size_t>> je;
  for (const auto& f : felder) {
    auto it = std::find_if(je.begin(), je.end(), [&](const auto& p) { return p.first->feld == f.feld; });
    if (it == je.end()) je.emplace_back(&f, 1);
    else ++it->second;
  }
  std::string text;
  for (const auto& [f, anzahl] : je)
    text += (text.empty() ? "" : ", ") + f->feld + " „" + f->text + "“" +
            (anzahl > 1 ? " (" + std::to_string(anzahl) + "-mal)" : "");
  warnungen.push_back(std::string(art) + " " + objekt.text(namensfeld) + ": keine endliche Zahl in " + text +
                      " – als fehlend behandelt");
}

Ergebnis<void> Sammlung::inspektionAblegen(InspektionSatz satz) {
  gelesenFeststellungen += satz.feststellungen.size();
  const std::string zeile = alsJson(satz).dump() + "\n";
  zwischen_.write(zeile.data(), static_cast<std::streamsize>(zeile.size()));
  if (!zwischen_) return fehler("Schreibfehler in der Zwischendatei " + zwischenPfad_.string());
  auto& liste = inspektionen[satz.haltung];
  if (liste.empty() && !haltungen.contains(satz.haltung)) nurInspiziert.push_back(satz.haltung);
  liste.push_back({zwischenGroesse_, zeile.size(), satz.datum});
  zwischenGroesse_ += zeile.size();
  if (fortschritt_ && gelesenFeststellungen >= naechsteMeldung_) {
    fortschritt_("… " + std::to_string(gelesenFeststellungen) + " Feststellungen gelesen");
    while (naechsteMeldung_ <= gelesenFeststellungen) naechsteMeldung_ += 100000;
  }
  return {};
}

Ergebnis<void> Sammlung::zwischendateiSchliessen() {
  zwischen_.close();
  if (zwischen_.fail()) return fehler("Schreibfehler in der Zwischendatei " + zwischenPfad_.string());
  return {};
}

Ergebnis<std::optional<InspektionSatz>> Sammlung::inspektionFuer(const std::string& haltung, std::size_t& anzahl,
                                                                 std::string& datum) {
  const auto it = inspektionen.find(haltung);
  anzahl = it == inspektionen.end() ? 0 : it->second.size();
  if (anzahl == 0) return std::optional<InspektionSatz>();
  const Verweis* wahl = &it->second.front();
  for (const auto& v : it->second)
    if (v.datum >= wahl->datum) wahl = &v;
  datum = wahl->datum;
  std::ifstream ein(zwischenPfad_, std::ios::binary);
  std::string zeile(wahl->laenge, '\0');
  ein.seekg(static_cast<std::streamoff>(wahl->offset));
  ein.read(zeile.data(), static_cast<std::streamsize>(zeile.size()));
  if (!ein) return fehler("Lesefehler in der Zwischendatei " + zwischenPfad_.string());
  return std::optional<InspektionSatz>(ausJson(json::parse(zeile)));
}

}  // namespace vl::imp
