// plausibel.hpp – Werte echter Exporte, die nicht stimmen können, finden, nennen und als fehlend behandeln.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "isybau_daten.hpp"

namespace vl::imp {

// Prüft Stammdaten, bevor die Lage entsteht, und entfernt, was nicht stimmen kann; je Fund eine
// Warnung mit dem Namen des Objekts:
// - eine Höhe 0,000, wo die übrigen Höhen des Netzes über 10 m liegen (ein leeres Feld als Null),
// - eine Schachttiefe über 30 m (meist eine absolute Höhe im Feld der Tiefe),
// - eine Profilhöhe von 0 mm,
// - eine gezeichnete Haltung, deren Länge mehr als 20 % von der angegebenen abweicht: liegen die
//   beiden Knoten passend, gilt die Zeichnung als fehlend, sonst die angegebene Länge.
std::vector<std::string> unplausiblesEntfernen(std::map<std::string, KnotenSatz>& knoten,
                                               std::map<std::string, HaltungSatz>& haltungen);

}  // namespace vl::imp
