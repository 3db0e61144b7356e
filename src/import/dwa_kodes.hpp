// dwa_kodes.hpp – Klartexte der Referenztabellen von DWA-M 150, soweit der Import sie schreibt.
#pragma once

#include <string>
#include <string_view>

namespace vl::imp {

// Jede Funktion nimmt das Kürzel ohne Unterschied von Groß- und Kleinschreibung; Unbekanntes bleibt stehen.
std::string dwaWerkstoff(std::string_view kuerzel);     // Tabelle 105 („STZ“ → „Steinzeug“)
std::string dwaProfil(std::string_view kuerzel);        // Tabelle 106 („0“ → „Kreisprofil“)
std::string dwaKanalart(std::string_view kuerzel);      // Tabelle 103 („K“ → „Freispiegelkanal“)
std::string dwaNutzung(std::string_view kuerzel);       // Tabelle 104 („S“ → „Schmutzwasser“)
std::string dwaGrund(std::string_view kuerzel);         // Tabelle 201 (Inspektionsgrund)
std::string dwaKodiersystem(std::string_view kuerzel);  // Tabelle 202
std::string dwaVerfahren(std::string_view kuerzel);     // Tabelle 203 (Inspektionsart)
std::string dwaKnotenart(std::string_view kuerzel);     // Tabelle 116 („S“ → „Schacht“)

}  // namespace vl::imp
