// export_probe – exportiert einen Eintrag einer Projektdatei und meldet den Spitzenspeicher des Prozesses.
// Aufruf: export_probe PROJEKTDATEI EINTRAG ZIEL  → Ausgabe „VmHWM <kB>“ oder die Meldung auf stderr.
#include <fstream>
#include <iostream>
#include <string>

#include "dokument_export.hpp"
#include "projektplatz.hpp"

int main(int argc, char** argv) {
  if (argc != 4) return 2;
  vl::Projektplatz platz;
  const auto projekt = platz.aktuell({argv[1]});
  auto r = vl::dokumentExportieren(projekt, argv[2], argv[3]);
  if (!r) {
    std::cerr << r.error() << "\n";
    return 1;
  }
  std::ifstream status("/proc/self/status");
  for (std::string zeile; std::getline(status, zeile);)
    if (zeile.starts_with("VmHWM:")) std::cout << "VmHWM " << std::stoll(zeile.substr(6)) << "\n";
  return 0;
}
