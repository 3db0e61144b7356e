// vl3d-ls – gibt das Indexdokument einer Projektdatei aus.
#include <iostream>

#include "hilfe_schalter.hpp"
#include "lesedienst.hpp"
#include "projektplatz.hpp"

namespace {
constexpr const char* kAufruf = "Aufruf: vl3d-ls PROJEKTDATEI|LINK\n";
}  // namespace

// Exit code 2 stands for a call that names no source, 1 for a source that cannot be opened.
int main(int argc, char** argv) {
  if (vl::hilfeGegeben(argc, argv, kAufruf,
                       "Gibt das Indexdokument einer Projektdatei oder eines Ordovan-Links als JSON aus: Name,\n"
                       "Größe und jeden Eintrag mit Offset und Größe. "
                       "Bei einem Fehler die Meldung auf stderr, Exit-Code 1.\n",
                       std::cout))
    return 0;
  const auto argumente = vl::argumenteAlsText(argc, argv);
  const auto kennung = vl::gewuenschteQuelle(argumente);
  // Decided from the arguments alone, before anything is opened.
  if (!kennung) {
    std::cerr << kAufruf;
    return 2;
  }
  auto verzeichnis = vl::quelleOeffnen(*kennung);
  if (!verzeichnis) {
    std::cerr << verzeichnis.error() << "\n";
    return 1;
  }
  // Reached only after a successful open, so stdout carries either the complete JSON document or
  // nothing.
  std::cout << vl::indexDokument(*kennung, **verzeichnis) << "\n";
  return 0;
}
