// speicher_zip.hpp – baut Projektdateien im Speicher für Tests des Lesedienstes.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "zip_schreiber.hpp"

namespace vl::test {

// Container aus (Name, Inhalt)-Paaren, Einträge in der gegebenen Reihenfolge.
inline Bytes speicherZip(const std::vector<std::pair<std::string, Bytes>>& eintraege,
                         ZipOptionen optionen = {}) {
  Bytes aus;
  ZipSchreiber zip([&](const std::uint8_t* d, std::size_t n) -> Ergebnis<void> {
    aus.insert(aus.end(), d, d + n);
    return {};
  }, std::move(optionen));
  for (const auto& [name, inhalt] : eintraege) {
    ZipEintrag e{name, inhalt.size(), crc32Weiter(0, inhalt.data(), inhalt.size()),
                 [&inhalt](const Senke& s) { return s(inhalt.data(), inhalt.size()); }};
    if (!zip.eintrag(e)) throw std::runtime_error("Eintrag nicht geschrieben");
  }
  if (!zip.abschliessen()) throw std::runtime_error("Container nicht abgeschlossen");
  return aus;
}

// Inhalt mit erkennbarem Muster: Byte i ist (i * 7 + saat) mod 251.
inline Bytes muster(std::size_t laenge, int saat = 0) {
  Bytes b(laenge);
  for (std::size_t i = 0; i < laenge; ++i) b[i] = static_cast<std::uint8_t>((i * 7 + saat) % 251);
  return b;
}

inline Bytes alsBytes(std::string_view s) { return Bytes(s.begin(), s.end()); }

}  // namespace vl::test
