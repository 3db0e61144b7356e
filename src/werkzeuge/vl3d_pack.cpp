// vl3d-pack – packt einen Projektordner in eine Projektdatei.
#include <iostream>
#include <string>
#include <vector>

#include "projekt_packen.hpp"

// Takes exactly two free arguments, folder and target, with --zip64 allowed in any position, and
// hands them to projektPacken; exit code 2 means a wrong call, 1 a failed run.
int main(int argc, char** argv) {
  vl::PackOptionen optionen;
  std::vector<std::string> frei;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--zip64") optionen.zip64Erzwingen = true;
    else frei.push_back(a);
  }
  if (frei.size() != 2) {
    std::cerr << "Aufruf: vl3d-pack [--zip64] ORDNER ZIEL.vl3d\n";
    return 2;
  }
  if (auto ok = vl::projektPacken(frei[0], frei[1], optionen); !ok) {
    std::cerr << ok.error() << "\n";
    return 1;
  }
  return 0;
}
