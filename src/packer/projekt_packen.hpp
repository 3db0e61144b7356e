// projekt_packen.hpp – packt einen Projektordner in eine Projektdatei (.vl3d).
#pragma once

#include <filesystem>

#include "ergebnis.hpp"

namespace vl {

inline constexpr std::uint64_t kBlockGroesse = 8388608;  // 8 MiB

struct PackOptionen {
  bool zip64Erzwingen = false;
};

// Alle Dateien des Ordners als gespeicherte Einträge, davor manifest.json mit
// SHA-256 je Datei (über 8 MiB je Block). Geschrieben wird über eine Teildatei
// neben dem Ziel, die erst vollständig und gesichert an ihren Platz rückt.
Ergebnis<void> projektPacken(const std::filesystem::path& ordner, const std::filesystem::path& ziel,
                             const PackOptionen& optionen);

}  // namespace vl
