// quelle.hpp – Schnittstelle, über die der Kern Bytes einer Projektdatei liest.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "ergebnis.hpp"

namespace vl {

// Fortlaufendes Lesen eines Ausschnitts, Stück für Stück, mit begrenztem Vorrat: so
// geht ein großer Bereich hinaus, ohne je ganz im Speicher zu liegen.
class Strom {
 public:
  virtual ~Strom() = default;
  // Bis zu `max` Bytes nach `ziel`, mindestens eines, solange der Ausschnitt nicht zu Ende
  // ist; 0 erst danach. Nach einer Meldung ist der Strom verbraucht.
  virtual Ergebnis<std::size_t> lesen(std::uint8_t* ziel, std::size_t max) = 0;
};

// Eine geöffnete Projektdatei, lokal, entfernt oder im Speicher. Die einzige
// Operation liefert genau `laenge` Bytes ab `offset` oder eine Meldung; sie
// muss von vielen Threads zugleich aufgerufen werden können.
class Quelle {
 public:
  virtual ~Quelle() = default;
  virtual Ergebnis<Bytes> lesen(std::uint64_t offset, std::uint64_t laenge) const = 0;
  // Dieselben Bytes als Strom. Die Quelle muss leben, solange der Strom liest. Vorgabe:
  // Stücke über lesen(); lokale und entfernte Quellen lesen ohne Umweg.
  virtual std::unique_ptr<Strom> stromOeffnen(std::uint64_t offset, std::uint64_t laenge) const;
};

namespace meldung {
// Eine Quelle oder ihr Strom hat weniger Bytes als verlangt; jede Quelle sagt es mit diesen Worten.
inline constexpr const char* kLeseAbgeschnitten = "Datei ist abgeschnitten (Download unvollständig?)";
}  // namespace meldung

}  // namespace vl
