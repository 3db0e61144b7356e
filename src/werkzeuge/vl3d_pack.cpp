// vl3d-pack – packt einen Projektordner in eine Projektdatei.
#include <iostream>
#include <string>
#include <vector>

#include "hilfe_schalter.hpp"
#include "projekt_packen.hpp"

namespace {
constexpr const char* kAufruf = "Aufruf: vl3d-pack [--zip64] ORDNER ZIEL.vl3d\n";
}  // namespace

// Exit code 2 stands for a wrong number of paths, 1 for a failed packing run, whose message goes
// to stderr.
int main(int argc, char** argv) {
  if (vl::hilfeGegeben(argc, argv, kAufruf,
                       "Packt einen Projektordner (mit project.json und den Medien) in eine Projektdatei: "
                       "alle Einträge\n"
                       "gespeichert, manifest.json mit SHA-256 je Datei bzw. je 8-MiB-Block.\n"
                       "  --zip64  schreibt ZIP64-Sätze auch dort, wo sie nicht nötig wären\n",
                       std::cout))
    return 0;
  vl::PackOptionen optionen;
  std::vector<std::string> frei;
  // `--zip64` may stand anywhere; everything else is collected as a path in the order given.
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--zip64") optionen.zip64Erzwingen = true;
    else frei.push_back(a);
  }
  // Exactly two paths are needed, because their position gives them their role: folder first,
  // target second.
  if (frei.size() != 2) {
    std::cerr << kAufruf;
    return 2;
  }
  if (auto ok = vl::projektPacken(frei[0], frei[1], optionen); !ok) {
    std::cerr << ok.error() << "\n";
    return 1;
  }
  return 0;
}
