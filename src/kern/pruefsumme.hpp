// pruefsumme.hpp – SHA-256 eines Ausschnitts der Projektdatei, Stück für Stück gelesen.
#pragma once

#include <string>

#include "ausschnitt.hpp"

namespace vl {

// Kleingeschriebene Hexziffern der SHA-256-Summe; höchstens ein Stück liegt im Speicher.
// Scheitert das Lesen, die Meldung der Quelle.
Ergebnis<std::string> sha256Hex(const Ausschnitt& ausschnitt);

}  // namespace vl
