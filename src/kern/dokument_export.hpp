// dokument_export.hpp – kopiert einen Eintrag der Projektdatei stückweise oder einen Text der Seite in eine Datei.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "ergebnis.hpp"
#include "projektplatz.hpp"

namespace vl {

inline constexpr std::uint64_t kExportStueck = 8388608;  // 8 MiB

// Vorgeschlagener Dateiname: Pfad- und Steuerzeichen werden „_“, Leerraum und Punkte an
// den Enden entfallen, ein leerer Rest wird `ersatz`.
std::string exportName(std::string_view vorschlag, std::string_view ersatz = "Bericht.pdf");

// Der Speicherdialog bietet den PDF-Filter nur für Namen an, die auf .pdf enden (ohne Fallbeachtung).
bool exportPdfFilter(std::string_view name);

// Teildatei neben dem Ziel: die Endung wird „vl-teil“ (Bericht.pdf → Bericht.vl-teil).
std::filesystem::path exportTeilPfad(const std::filesystem::path& ziel);

// Kopiert den Eintrag über die Quelle des Projekts in die Teildatei, sichert sie auf den
// Datenträger und benennt sie dann in das Ziel um; höchstens ein Stück liegt im Speicher.
// Ergebnis: der Zielpfad als Text.
Ergebnis<std::string> dokumentExportieren(std::shared_ptr<const Projekt> projekt, const std::string& eintrag,
                                          const std::filesystem::path& ziel);

// Schreibt einen Text der Seite (etwa eine Tabelle) auf demselben Weg über die Teildatei ins Ziel.
Ergebnis<std::string> textExportieren(std::string_view text, const std::filesystem::path& ziel);

}  // namespace vl
