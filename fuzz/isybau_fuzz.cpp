// isybau_fuzz.cpp – der Strom-Leser des Imports mit ISYBAU-Dokumenten: die Eingabe ist eine ganze
// XML-Datei, gelesen wie eine Stamm- oder Zustandsdatei; danach jede abgelegte Inspektion zurückgelesen.
#include <cstddef>
#include <cstdint>

#include "sammlung_pruefen.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* daten, std::size_t laenge) {
  vl::fuzz::sammlungPruefen(daten, laenge);
  return 0;
}
