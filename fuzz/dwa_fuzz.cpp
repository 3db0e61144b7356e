// dwa_fuzz.cpp – der Strom-Leser des Imports mit DWA-M-150-Dokumenten: die Eingabe ist eine ganze
// XML-Datei; danach jede abgelegte Inspektion zurückgelesen, dazu die Umwandlung von Datum und Videozähler.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "dwa_lesen.hpp"
#include "sammlung_pruefen.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* daten, std::size_t laenge) {
  vl::fuzz::sammlungPruefen(daten, laenge);
  // Dieselben Bytes als Feldinhalt: ein Datum ist danach JJJJ-MM-TT, eine Filmzeit endlich und nie negativ.
  const std::string_view text(reinterpret_cast<const char*>(daten), laenge);
  if (const auto d = vl::imp::dwaDatum(text); d && (d->size() != 10 || (*d)[4] != '-' || (*d)[7] != '-'))
    vl::fuzz::verletzt("Datum: " + *d);
  if (const auto s = vl::imp::dwaVideoSekunden(text); s && !(*s >= 0 && *s < 1e12))
    vl::fuzz::verletzt("Videozähler: " + std::to_string(*s));
  return 0;
}
