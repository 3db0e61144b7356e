// austausch_wahl.hpp – die Dateien, die der Nutzer zuletzt in diesem Fenster gewählt oder hineingezogen hat.
#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "ergebnis.hpp"

namespace vl::shell {

// Die Seite erfährt von einer Datei nur ihren Namen; die Shell kennt den Pfad aus dem Dateidialog oder
// dem Ablegen. Nur diese Pfade kann die Seite zum Import nennen: ein anderer Name wird abgelehnt.
class AustauschWahl {
 public:
  // Ersetzt die vorige Wahl; eine leere (abgebrochener Dialog) lässt nichts mehr zu.
  void merken(std::vector<std::string> pfade);

  // Alle gemerkten Pfade in der Reihenfolge der Wahl.
  std::vector<std::string> alle() const;

  // Die Pfade zu diesen Dateinamen, jeder Pfad höchstens einmal.
  Ergebnis<std::vector<std::string>> pfadeZu(const std::vector<std::string>& namen) const;

 private:
  mutable std::mutex sperre_;
  std::vector<std::string> pfade_;
};

namespace meldung {
inline constexpr const char* kNichtGewaehlt = "Diese Datei wurde in diesem Fenster nicht gewählt oder hineingezogen: ";
inline constexpr const char* kKeineAustauschdatei = "Keine Austauschdatei genannt";
}  // namespace meldung

}  // namespace vl::shell
