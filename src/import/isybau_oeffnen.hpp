// isybau_oeffnen.hpp – Austauschdateien (ISYBAU, DWA-M 150) wie Projekte öffnen: einmal umgewandelt in den Cache des Benutzers.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ergebnis.hpp"
#include "projektplatz.hpp"

namespace vl::imp {

using Fortschritt = std::function<void(const std::string&)>;

// $XDG_CACHE_HOME/velorin-viewer/isybau, ohne XDG_CACHE_HOME ~/.cache/velorin-viewer/isybau.
Ergebnis<std::filesystem::path> cacheOrdner();

struct ProjektImCache {
  std::filesystem::path datei;
  bool wiederverwendet = false;
};

// Das Projekt zu einer Austauschdatei; Medien werden im Ordner der Datei mit Unterordnern gesucht, fehlende
// Stammdaten in den Austauschdateien daneben (stammdatenImOrdner).
// Ein früher umgewandeltes Projekt wird genommen, solange die Datei und alle Dateien dieses Ordners
// unverändert sind; sonst wird neu umgewandelt, atomar geschrieben und ältere Stände werden entfernt.
Ergebnis<ProjektImCache> projektImCache(const std::filesystem::path& xml, const std::filesystem::path& cache,
                                        const Fortschritt& fortschritt);
// Mehrere Austauschdateien zusammen (etwa Stammdaten und Zustandsdaten): ein Projekt, das nach der
// ersten heißt und dessen Medien im Ordner der ersten gesucht werden; nur eine Datei allein bekommt
// fehlende Stammdaten aus ihrem Ordner.
Ergebnis<ProjektImCache> projektImCache(const std::vector<std::filesystem::path>& xmls,
                                        const std::filesystem::path& cache, const Fortschritt& fortschritt);

// Öffnet Austauschdateien über den Cache des Benutzers wie ein Projekt, mit dem Namen der ersten Datei.
Ergebnis<std::shared_ptr<Verzeichnis>> austauschOeffnen(const std::vector<std::filesystem::path>& xmls,
                                                        const Fortschritt& fortschritt);

// Was an den Import geht: eine Datei, die nicht wie ein ZIP beginnt und deren Name auf „.xml“ endet
// oder die wie ein XML-Dokument beginnt (nach Byte-Order-Mark und Leerraum ein „<“). Auch was er
// ablehnt: seine Meldung sagt mehr als die einer Projektdatei ohne Inhaltsverzeichnis.
bool gehtAnDenImport(const std::filesystem::path& datei);

// Öffner für den Projektplatz: eine XML-Datei wird über den Cache geöffnet und trägt ihren eigenen
// Dateinamen als Anzeigenamen (im Fenstertitel, im Indexdokument und als Name des Projekts, wenn die
// Daten keinen nennen); alles andere öffnet quelleOeffnen.
Projektplatz::Oeffner oeffnerMitImport(Fortschritt fortschritt);

}  // namespace vl::imp
