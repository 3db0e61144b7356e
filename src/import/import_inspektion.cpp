// import_inspektion.cpp – Inspektionseinträge: Film wählen, Feststellungen vollenden, Angaben übernehmen.
#include "import_inspektion.hpp"

namespace vl::imp {

using json = nlohmann::json;

// Both maps hold pointers into the caller's vector, which is itself kept by reference, so it must
// outlive this object and stay unchanged. If a name occurs twice, emplace keeps the first film.
FilmZuordnung::FilmZuordnung(const std::vector<FilmSatz>& filme) : filme_(filme) {
  for (const auto& f : filme_) {
    nachName_.emplace(f.name, &f);
    for (const auto& o : f.objekte) nachObjekt_.emplace(o.name, std::pair{&f, &o});
  }
}

const FilmSatz* FilmZuordnung::filmFuer(const InspektionSatz& i) const {
  // A film named by the inspection settles the matter: if it is not in the list, the result is
  // nullptr and the object search below is not tried.
  if (!i.film.empty()) {
    const auto it = nachName_.find(i.film);
    return it == nachName_.end() ? nullptr : it->second;
  }
  const FilmSatz* wahl = nullptr;
  int besterWert = -1;
  const auto [von, bis] = nachObjekt_.equal_range(i.haltung);
  for (auto it = von; it != bis; ++it) {
    const auto& [f, o] = it->second;
    // Eine Anschlussleitung nennen manche Exporte als Haltung (Typ 1).
    const bool passt = i.schacht ? o->typ == "3" : (o->typ == "1" || (i.anschluss && o->typ == "2"));
    if (!passt) continue;
    // The order counts 2 and the direction 1, so a film matching only the direction loses to one
    // matching only the order. Empty values never match. Starting from -1 lets a film with 0 win,
    // and the strict comparison keeps the earlier film on a tie.
    const int wert = (!f->auftrag.empty() && f->auftrag == i.auftrag ? 2 : 0) +
                     (!o->richtung.empty() && o->richtung == i.richtung ? 1 : 0);
    if (wert > besterWert) wahl = f, besterWert = wert;
  }
  return wahl;
}

bool FilmZuordnung::zeigt(const FilmSatz& f,
                          const std::function<bool(const std::string& name, bool schacht)>& uebernommen) const {
  for (const auto& o : f.objekte)
    if (uebernommen(o.name, o.typ == "3")) return true;
  return false;
}

json inspektionEintrag(InspektionSatz& i, const std::string& wo, const FilmSatz* film, MedienAblage& medien,
                       std::vector<std::string>& warnungen) {
  json r = json::object();
  if (!i.datum.empty()) r["datum"] = i.datum;
  if (!i.uhrzeit.empty()) r["uhrzeit"] = i.uhrzeit;
  for (const auto& [k, v] : i.angaben.items()) r[k] = v;
  if (i.ohneStation > 0)
    warnungen.push_back(wo + ": " + std::to_string(i.ohneStation) + " Zustände ohne Station übergangen");
  // Without a film, times are still resolved with the defaults of FilmSatz: 25 frames per second,
  // start 0, no offsets.
  static const FilmSatz ohneFilm;
  const FilmSatz& zeitbezug = film ? *film : ohneFilm;
  const char* lage = i.schacht ? "tiefe" : "station";
  for (auto& f : i.feststellungen) {
    std::string ort = wo;
    if (f.contains(lage)) ort += std::string(i.schacht ? ", Tiefe " : ", Station ") + kommaZahl("%.2f m", f[lage].get<double>());
    medien.feststellungVollenden(f, ort, zeitbezug);
  }
  // Am Schacht reicht ein Schaden über die ganze Länge bis zur Sohle, die die Inspektion nicht nennt.
  if (i.schacht)
    for (auto& f : i.feststellungen) f.erase("_ganzeLaenge");
  // The findings are moved out of i, so the caller can no longer read them there.
  r["feststellungen"] = std::move(i.feststellungen);
  // Only films already filed by filmePacken have a video here, so that call must come first;
  // otherwise the entry gets no "videos".
  if (const auto video = film ? medien.video(*film) : std::nullopt)
    r["videos"] = json::array({{{"pfad", *video},
                                {"zuordnung", i.film.empty() ? "Filmobjekt der ISYBAU-Daten" : "Film der Inspektion (DWA-M 150)"},
                                {"quelleOriginal", film->name},
                                {"synchronisation", {{"status", "vorschlag_xml_zeit"}, {"anker", json::array()}}}}});
  return r;
}

}  // namespace vl::imp
