// update_fassung.hpp – was die Signatur einer Veröffentlichung über sie sagt: Programm, Version und
// Plattform im vertrauenswürdigen Kommentar, und ob diese Fassung hier installiert werden darf.
#pragma once

#include <string>
#include <string_view>

#include "ergebnis.hpp"

namespace vl {

// Der vertrauenswürdige Kommentar einer Veröffentlichung hat genau die Form „PROGRAMM VERSION
// PLATTFORM“, je ein Leerzeichen dazwischen, etwa „velorin-viewer 0.19.0 linux-x86_64“; signiert
// wird mit `minisign -S -s release.sec -m velorin-viewer -t "velorin-viewer 0.19.0 linux-x86_64"`.
struct SignierteFassung {
  std::string programm;
  std::string version;  // Semantic Versioning, ohne „v“ davor
  std::string plattform;
};

Ergebnis<SignierteFassung> signierteFassungLesen(std::string_view kommentar);

// Was die Signatur nennt, muss zu dem passen, was installiert werden soll: unser Programm, diese
// Plattform, dieselbe Version wie im Manifest (dort darf ein „v“ davorstehen) und eine neuere als
// die laufende. Nur dann wird die geladene Datei installiert.
Ergebnis<void> fassungFreigeben(const SignierteFassung& signiert, std::string_view programm, std::string_view plattform,
                                std::string_view manifestVersion, std::string_view laufendeVersion);

namespace meldung {
std::string kommentarOhneFassung(std::string_view kommentar);
std::string fremdesProgramm(std::string_view signiert, std::string_view unseres);
std::string fremdePlattform(std::string_view signiert, std::string_view unsere);
std::string andereVersionAlsManifest(std::string_view signiert, std::string_view manifest);
std::string nichtNeuer(std::string_view signiert, std::string_view laufend);
}  // namespace meldung

}  // namespace vl
