// film_wandeln.hpp – Filme der Inspektion in eine Form bringen, die die Seite abspielt (MP4 mit H.264).
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "ergebnis.hpp"

namespace vl::imp {

struct Film {
  std::filesystem::path datei;
  bool gewandelt = false;
};

// Gibt die Datei zurück, wenn die Seite sie abspielen kann (MP4/H.264), sonst ein mit ffmpeg
// gewandeltes H.264-MP4 in arbeitsOrdner; Fortschritt in Zeilen. Ohne ffmpeg: Meldung, die den Film nennt.
// ffmpeg liest nur die eine Datei, im Behälter, den filmBehaelter erkennt; eine andere Datei wird abgelehnt.
Ergebnis<Film> filmAbspielbar(const std::filesystem::path& quelle, const std::filesystem::path& arbeitsOrdner,
                              const std::function<void(const std::string&)>& fortschritt);

// Liest die Kästen der Datei: MP4-Container, jede Videospur H.264 und jede Tonspur AAC.
bool istAbspielbaresMp4(const std::filesystem::path& datei);

// Der Behälter eines Inspektionsfilms nach den ersten Bytes der Datei, als Name des Eingabeformats von
// ffmpeg: "mpeg" (Programmstrom), "mpegts" (Transportstrom), "mov" (MP4/QuickTime), "avi", "asf" (ASF/WMV).
// Alles andere – Wiedergabelisten, Verkettungslisten, Textdateien – ergibt nullopt.
std::optional<std::string_view> filmBehaelter(const std::filesystem::path& datei);

}  // namespace vl::imp
