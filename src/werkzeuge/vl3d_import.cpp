// vl3d-import – übernimmt ISYBAU-XML und DWA-M 150 (Stamm- und Zustandsdaten) mit Fotos und Filmen in eine Projektdatei.
#include <iostream>
#include <string>
#include <vector>

#include "hilfe_schalter.hpp"
#include "isybau_import.hpp"

namespace {

constexpr const char* kAufruf = "Aufruf: vl3d-import [--medien ORDNER] -o ZIEL.vl3d STAMMDATEN.xml [ZUSTANDSDATEN.xml …]\n";

}  // namespace

// Exit code 0 means imported or help shown, 1 a failed import, 2 a wrong call. On failure stdout
// stays empty, because the summary is printed last.
int main(int argc, char** argv) {
  if (vl::hilfeGegeben(argc, argv, kAufruf,
                       "Übernimmt ISYBAU-XML (Stamm- und Zustandsdaten) mit Fotos und Filmen in eine Projektdatei.\n"
                       "  -o ZIEL.vl3d      die Projektdatei, die entsteht\n"
                       "  --medien ORDNER   Ordner, in dem Fotos und Filme gesucht werden\n"
                       "Fortschritt und Warnungen gehen nach stderr, die Zusammenfassung nach stdout.\n",
                       std::cout))
    return 0;
  vl::imp::ImportOptionen o;
  // Remembers that -o was given, independently of what the path contains.
  bool zielDa = false;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    // The switch needs a following argument. A trailing `-o` fails this test, falls into the next
    // branch and ends with the usage text. The value itself is taken unseen, so it may begin with
    // a dash; a repeated switch overrides the earlier value.
    if ((a == "-o" || a == "--medien") && i + 1 < argc) {
      if (a == "-o") o.ziel = argv[++i], zielDa = true;
      else o.medienOrdner = argv[++i];
    } else if (a.starts_with("-")) {
      std::cerr << kAufruf;
      return 2;
    } else {
      o.xmlDateien.emplace_back(a);
    }
  }
  if (!zielDa || o.xmlDateien.empty()) {
    std::cerr << kAufruf;
    return 2;
  }
  // Fortschritt und Warnungen nach stderr, die Zusammenfassung nach stdout.
  o.fortschritt = [](const std::string& zeile) { std::cerr << zeile << std::endl; };
  // Reads the options only now, so switches and XML files may be mixed in any order on the command
  // line.
  const auto bericht = vl::imp::austauschImportieren(o);
  if (!bericht) {
    std::cerr << bericht.error() << "\n";
    return 1;
  }
  for (const auto& w : bericht->warnungen) std::cerr << "Warnung: " << w << "\n";
  std::cout << vl::imp::zusammenfassung(*bericht) << "Ursprung: " << bericht->ursprung << "\n";
  return 0;
}
