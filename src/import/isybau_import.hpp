// isybau_import.hpp – Austauschdateien (ISYBAU-XML, DWA-M 150) mit Stamm- und Zustandsdaten in eine Projektdatei übernehmen.
#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "ergebnis.hpp"

namespace vl::imp {

struct ImportOptionen {
  std::vector<std::filesystem::path> xmlDateien;          // Stamm- und Zustandsdaten, beide Formate, beliebig aufgeteilt
  std::optional<std::filesystem::path> medienOrdner;       // ohne: keine Medien gesucht
  std::filesystem::path ziel;                              // die .vl3d, atomar geschrieben
  std::function<void(const std::string&)> fortschritt;     // Zeilen für lange Importe (darf leer sein)
  std::optional<int> medienTiefe = std::nullopt;           // Ordnerebenen unter medienOrdner; ohne: alle
  std::string name{};                                      // Projektname, wenn die Daten keinen nennen (leer: Stamm des Ziels)
};

struct ImportBericht {
  std::size_t leitungen = 0, anschlussleitungen = 0, schaechte = 0;   // Haltungen und Leitungen, Anschlussleitungen
  std::size_t rohrInspektionen = 0, schachtInspektionen = 0;          // übernommene Inspektionen
  std::size_t feststellungen = 0, schachtFeststellungen = 0;          // in allen Inspektionen
  std::size_t fotos = 0, filme = 0;
  std::vector<std::string> warnungen;                      // fertige deutsche Sätze
  std::vector<std::string> nachzuholen;                    // Filme, deren Wandlung fehlt (ffmpeg fehlte oder
                                                           // scheiterte): ein späterer Lauf kann sie bringen
  std::string ursprung;                                    // Text des lokalen Ursprungs mit CRSLage
};

// Liest alle Dateien im Strom, sucht die Medien, wandelt Filme, die die Seite nicht abspielt, und
// schreibt das Projekt über den Packer (Manifest, Prüfung, atomares Schreiben). Bei einem Fehler
// entsteht keine Datei.
Ergebnis<ImportBericht> austauschImportieren(const ImportOptionen& optionen);

// Die Zeilen der Zusammenfassung, je „Name: Zahl“ und ein Zeilenende, wie Werkzeug, Shell und vl-serve sie zeigen.
std::string zusammenfassung(const ImportBericht& b);

// Schnelle Prüfung am Inhalt: eine ISYBAU- oder DWA-M-150-Datei (siehe austauschFormat).
bool istAustauschDatei(const std::filesystem::path& datei);

}  // namespace vl::imp
