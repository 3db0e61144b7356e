// zip_schreiber.hpp – schreibt ZIP-Container mit gespeicherten Einträgen (auch ZIP64).
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "ergebnis.hpp"

namespace vl {

// Nimmt die geschriebenen Bytes der Reihe nach entgegen.
using Senke = std::function<Ergebnis<void>(const std::uint8_t* daten, std::size_t laenge)>;

struct ZipEintrag {
  std::string name;
  std::uint64_t groesse = 0;
  std::uint32_t crc32 = 0;
  // Schreibt genau `groesse` Bytes in die Senke.
  std::function<Ergebnis<void>(const Senke&)> daten;
};

struct ZipOptionen {
  bool zip64Erzwingen = false;  // ZIP64-Sätze auch dort, wo die Werte in 32 Bit passen
  std::string kommentar;        // Archivkommentar, höchstens 65.535 Bytes
};

// Schreibt Einträge in der gegebenen Reihenfolge, dann Zentralverzeichnis und
// Endsätze. Zeitstempel sind fest, damit gleiche Eingaben gleiche Dateien ergeben.
class ZipSchreiber {
 public:
  ZipSchreiber(Senke senke, ZipOptionen optionen) : senke_(std::move(senke)), optionen_(std::move(optionen)) {}
  Ergebnis<void> eintrag(const ZipEintrag& e);
  Ergebnis<void> abschliessen();

 private:
  struct Zentral {
    std::string name;
    std::uint64_t groesse;
    std::uint32_t crc32;
    std::uint64_t kopfOffset;
  };
  Ergebnis<void> schreiben(const std::vector<std::uint8_t>& b);

  Senke senke_;
  ZipOptionen optionen_;
  std::uint64_t position_ = 0;
  std::vector<Zentral> zentral_;
};

// CRC-32 (ZIP), fortsetzbar: crc = crc32Weiter(crc, daten, laenge), Start mit 0.
std::uint32_t crc32Weiter(std::uint32_t crc, const std::uint8_t* daten, std::size_t laenge);

}  // namespace vl
