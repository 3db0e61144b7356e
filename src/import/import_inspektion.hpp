// import_inspektion.hpp – ein Inspektionssatz wird ein Inspektionseintrag der project.json, mit Film und Medien.
#pragma once

#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "import_medien.hpp"
#include "isybau_daten.hpp"

namespace vl::imp {

// Welcher Film zu einer Inspektion gehört: der, den sie selbst nennt (DWA-M 150), sonst einer, der
// ihr Objekt als Filmobjekt nennt – lieber aus demselben Auftrag und in derselben Richtung, sonst der erste.
class FilmZuordnung {
 public:
  explicit FilmZuordnung(const std::vector<FilmSatz>& filme);
  const FilmSatz* filmFuer(const InspektionSatz& i) const;
  // Nennt ein Film eines dieser Objekte? (Typ 1/2 Haltung/Anschlussleitung, 3 Schacht)
  bool zeigt(const FilmSatz& f, const std::function<bool(const std::string& name, bool schacht)>& uebernommen) const;

 private:
  const std::vector<FilmSatz>& filme_;
  std::multimap<std::string, std::pair<const FilmSatz*, const FilmSatz::Objekt*>> nachObjekt_;
  std::map<std::string, const FilmSatz*> nachName_;
};

// Der Eintrag einer Inspektion: Datum, Uhrzeit, Angaben, Feststellungen mit Zeiten und Fotos, Video.
// `wo` beginnt die Ortsangabe der Warnungen („Haltung H1“). Für Rohre setzt der Aufrufer
// inspektionslaenge und gegenAchse.
nlohmann::json inspektionEintrag(InspektionSatz& i, const std::string& wo, const FilmSatz* film, MedienAblage& medien,
                                 std::vector<std::string>& warnungen);

}  // namespace vl::imp
