// austausch_befehl.hpp – vl_austausch_oeffnen, vl_ablage_oeffnen und vl_austausch_stand: in der Seite gewählte
// Austauschdateien importieren, abgelegte Dateien öffnen.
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
  // Ob die Datei nach ihrem Inhalt eine Austauschdatei ist (ISYBAU-XML, DWA-M 150).
  std::function<bool(const std::string& pfad)> istAustausch;
  // Öffnet eine andere abgelegte Datei wie ein Startargument und liefert ihren Namen; blockiert.
  std::function<Ergebnis<std::string>(const std::string& pfad, const ImportZeile& zeile)> dateiOeffnen;
};

// vl_austausch_oeffnen {namen: [Dateiname, …]} antwortet {name} nach dem Import oder mit seiner Meldung;
// vl_ablage_oeffnen {} öffnet die Dateien, die der Nutzer zuletzt gewählt oder abgelegt hat (die Seite nennt
// keine: WebKit gibt ihr die Dateien einer Ablage nicht), und antwortet {name, art: "austausch" | "projekt"};
// vl_austausch_stand {ab: n} gibt die Zeilen des laufenden oder letzten Imports ab der n-ten und ob er läuft.
std::vector<Befehl> austauschBefehle(AustauschDienste dienste);

namespace meldung {
inline constexpr const char* kImportLaeuft = "Es läuft schon ein Import; bitte warten, bis er fertig ist.";
inline constexpr const char* kNichtsAbgelegt = "Es wurde keine Datei abgelegt, die sich öffnen lässt.";
inline constexpr const char* kMischung =
    "Austauschdateien (ISYBAU-XML, DWA-M 150) lassen sich nur unter sich zusammen importieren, nicht mit ";
}  // namespace meldung

}  // namespace vl::shell
