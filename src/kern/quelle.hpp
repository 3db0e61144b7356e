// quelle.hpp – Schnittstelle, über die der Kern Bytes einer Projektdatei liest.
#pragma once

#include <cstdint>

#include "ergebnis.hpp"

namespace vl {

// Eine geöffnete Projektdatei, lokal, entfernt oder im Speicher. Die einzige
// Operation liefert genau `laenge` Bytes ab `offset` oder eine Meldung; sie
// muss von vielen Threads zugleich aufgerufen werden können.
class Quelle {
 public:
  virtual ~Quelle() = default;
  virtual Ergebnis<Bytes> lesen(std::uint64_t offset, std::uint64_t laenge) const = 0;
};

}  // namespace vl
