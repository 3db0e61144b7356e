// ausschnitt.hpp – Bytes einer Quelle als Inhalt einer Antwort, vom Transport stückweise gesendet.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "ergebnis.hpp"
#include "quelle.hpp"

namespace vl {

// Statt der Bytes beschreibt der Lesedienst, wo sie liegen; jeder Transport (HTTP, Schema
// der Web-Ansicht) liest sie selbst, so dass eine Antwort nie ganz im Speicher liegt.
struct Ausschnitt {
  std::shared_ptr<const Quelle> quelle;  // hält die Projektdatei offen, bis alles gesendet ist; leer: kein Ausschnitt
  std::uint64_t offset = 0;
  std::uint64_t laenge = 0;

  explicit operator bool() const { return quelle != nullptr; }
};

// Ein Ausschnitt auf dem Weg hinaus. Das erste Stück wird gelesen, bevor der Transport Status
// und Köpfe sendet: scheitert schon das, antwortet er noch mit 500 und der Meldung. Scheitert
// ein späteres Stück, bricht der Transport die Verbindung ab; der Client sieht einen zu kurzen
// Inhalt, nie falsche Bytes.
class Sendung {
 public:
  static Ergebnis<std::unique_ptr<Sendung>> beginnen(Ausschnitt ausschnitt);

  // Die nächsten Bytes, höchstens `max`; 0 erst, wenn alles gesendet ist.
  Ergebnis<std::size_t> lesen(std::uint8_t* ziel, std::size_t max);
  std::uint64_t laenge() const { return ausschnitt_.laenge; }

 private:
  explicit Sendung(Ausschnitt a) : ausschnitt_(std::move(a)) {}

  Ausschnitt ausschnitt_;
  std::unique_ptr<Strom> strom_;
  Bytes anfang_;
  std::size_t anfangAb_ = 0;
  std::uint64_t gesendet_ = 0;
};

}  // namespace vl
