// speicher_quelle.cpp – Quelle über einen Puffer im Speicher.
#include "speicher_quelle.hpp"

namespace vl {

// Serves reads as copies of a memory buffer; a zero-length read succeeds at any offset.
Ergebnis<Bytes> SpeicherQuelle::lesen(std::uint64_t offset, std::uint64_t laenge) const {
  if (laenge == 0) return Bytes{};
  // Subtracting from the size, rather than adding the arguments, prevents wraparound.
  if (offset > daten_.size() || laenge > daten_.size() - offset)
    return fehler(meldung::kLeseAbgeschnitten);
  return Bytes(daten_.begin() + static_cast<std::ptrdiff_t>(offset),
               daten_.begin() + static_cast<std::ptrdiff_t>(offset + laenge));
}

}  // namespace vl
