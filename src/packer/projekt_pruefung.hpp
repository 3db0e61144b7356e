// projekt_pruefung.hpp – prüft project.json auf das, was der Viewer voraussetzt.
#pragma once

#include <filesystem>
#include <string>

#include "ergebnis.hpp"

namespace vl {

// Gültiges JSON, ein Objekt, mindestens eine Leitung, jede Achse mit mindestens
// zwei Punkten aus drei Zahlen, jede Feststellung mit Zahl als Station, keine
// Videozeit in Sekunden ohne ihren Text.
Ergebnis<void> projektPruefen(const std::string& text);

// Dieselbe Prüfung, stückweise aus der Datei gelesen: der Speicher wächst nicht mit ihrer Größe.
Ergebnis<void> projektDateiPruefen(const std::filesystem::path& datei);

}  // namespace vl
