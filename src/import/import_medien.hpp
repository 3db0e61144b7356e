// import_medien.hpp – Fotos und Filme der Inspektionen finden, Filme wandeln, beides in den Projektordner legen.
#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "isybau_daten.hpp"
#include "medien_suche.hpp"

namespace vl::imp {

class MedienAblage {
 public:
  using Zeile = std::function<void(const std::string&)>;

  // `suche` leer: kein Medienordner, nichts wird gesucht (gezählt wird trotzdem).
  MedienAblage(std::filesystem::path projekt, std::filesystem::path filmOrdner, const MedienSuche* suche,
               Zeile fortschritt, Zeile warnen);

  // Wandelt und legt jeden Film ab, den `gezeigt` verlangt, jede Quelldatei einmal.
  void filmePacken(const std::vector<FilmSatz>& filme, const std::function<bool(const FilmSatz&)>& gezeigt);
  // Eintrag des Videos eines Films; nichts, wenn er fehlt oder nicht abspielbar wurde.
  std::optional<std::string> video(const FilmSatz& film) const;

  // Zeit im Film und Foto einer Feststellung auflösen; `wo` nennt sie in Warnungen („Haltung H1, Station 5,50 m“).
  void feststellungVollenden(nlohmann::json& f, const std::string& wo, const FilmSatz& film);

  std::size_t fotos = 0, filme = 0, fotoVerweise = 0;
  std::vector<std::string> nachzuholen;  // Filme, deren Wandlung ein späterer Lauf bringen kann

 private:
  std::optional<std::string> filmAblegen(const FilmSatz& f, const std::filesystem::path& quelle);

  std::filesystem::path projekt_, filmOrdner_;
  const MedienSuche* suche_;
  Zeile fortschritt_, warnen_;
  std::map<std::string, std::string> videoVon_;  // Filmname → Eintrag
  std::set<std::string> fotosAbgelegt_, vergeben_;
};

}  // namespace vl::imp
