// update_manifest.hpp – Manifest des Aktualisierungsservers lesen und Versionen vergleichen.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "ergebnis.hpp"

namespace vl {

// Vergleich nach Semantic Versioning 2.0: Kern numerisch, eine Vorabversion liegt vor der
// Freigabe, ihre Teile werden numerisch oder als Text verglichen, Build-Angaben zählen nicht.
// Ergebnis < 0, 0 oder > 0; ein ungültiger Text gibt eine Meldung.
Ergebnis<int> versionVergleich(std::string_view a, std::string_view b);

struct UpdateEintrag {
  std::string version;
  std::optional<std::string> notizen;
  std::optional<std::string> veroeffentlicht;  // RFC 3339, wie geliefert
  std::string url;
  std::string signatur;
  std::optional<std::uint64_t> groesse;  // Bytes des Updates, wo das Manifest sie angibt
};

// Liest das Manifest: `version` (oder `name`), `notes`, `pub_date`, `url`, `signature` und, wenn
// angegeben, `size` direkt oder unter `platforms` mit dem Schlüssel dieser Plattform.
Ergebnis<UpdateEintrag> updateManifestLesen(std::string_view json, std::string_view plattform);

// Kalenderdatum einer RFC-3339-Zeit in ihrem eigenen Versatz: "2026-11-24T23:30:00-02:00" → "2026-11-24".
std::optional<std::string> updateDatum(std::string_view rfc3339);

}  // namespace vl
