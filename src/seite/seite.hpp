// seite.hpp – die eingebauten Dateien der Viewer-Seite und ihre Auslieferung mit CSP.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "lesedienst.hpp"

namespace vl {

struct SeitenAsset {
  std::string_view pfad;           // relativ zur Seite, z. B. "index.html", "pdfjs/pdf.min.js"
  const unsigned char* brotli;     // komprimierte Bytes im Programm
  std::size_t brotliLaenge;
  std::size_t groesse;             // unkomprimiert
  std::vector<std::string_view> skriptHashes;  // Inline-Skripte (nur HTML)
};

// Beim Bau erzeugt: alle Dateien der gebauten Seite, nach Pfad geordnet.
const std::vector<SeitenAsset>& seitenAssets();

// Sucht ein Asset; unbekannte Pfade fallen auf Pfad + ".html", dann auf index.html zurück.
const SeitenAsset* seitenAssetSuchen(std::string_view pfad);

// Inhaltstyp nach Endung.
std::string seitenTyp(std::string_view pfad);

// Die Richtlinie der Seite; `skriptQuellen` kommen zu den Hashes des Assets hinzu
// (etwa der Hash des Skripts, das die App einfügt), `dienstQuelle` zu Bildern,
// Medien und Verbindungen (eine weitere Herkunft des Lesedienstes).
std::string inhaltsRichtlinie(const SeitenAsset& asset, const std::vector<std::string>& skriptQuellen = {},
                              std::string_view dienstQuelle = {});

struct SeitenOptionen {
  std::vector<std::string> skriptQuellen;
  std::string dienstQuelle;
};

// Antwort auf GET/HEAD eines Seitenpfads (ohne führenden „/“; leer heißt index.html).
Antwort seitenAntwort(const Anfrage& anfrage, std::string_view pfad, const SeitenOptionen& optionen = {});

}  // namespace vl
