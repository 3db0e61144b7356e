// austausch_befehl.hpp – vl_austausch_oeffnen und vl_austausch_stand: in der Seite gewählte Austauschdateien importieren.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "austausch_wahl.hpp"
#include "befehle.hpp"

namespace vl::shell {

using ImportZeile = std::function<void(const std::string&)>;

struct AustauschDienste {
  const AustauschWahl* wahl = nullptr;
  std::function<void(std::function<void()>)> hintergrund;
  // Importiert die Dateien, setzt das Projekt an den Platz und liefert seinen Namen; blockiert.
  std::function<Ergebnis<std::string>(const std::vector<std::string>& pfade, const ImportZeile& zeile)> oeffnen;
};

// vl_austausch_oeffnen {namen: [Dateiname, …]} antwortet {name} nach dem Import oder mit seiner Meldung;
// vl_austausch_stand {ab: n} gibt die Zeilen des laufenden oder letzten Imports ab der n-ten und ob er läuft.
std::vector<Befehl> austauschBefehle(AustauschDienste dienste);

namespace meldung {
inline constexpr const char* kImportLaeuft = "Es läuft schon ein Import; bitte warten, bis er fertig ist.";
}  // namespace meldung

}  // namespace vl::shell
