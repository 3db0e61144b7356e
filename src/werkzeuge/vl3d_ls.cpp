// vl3d-ls – gibt das Indexdokument einer Projektdatei aus.
#include <iostream>

#include "lesedienst.hpp"
#include "projektplatz.hpp"

// Opens the project named by the arguments and prints its index document to stdout; messages go to
// stderr, with exit code 2 for a wrong call and 1 when opening fails.
int main(int argc, char** argv) {
  const auto argumente = vl::argumenteAlsText(argc, argv);
  const auto kennung = vl::gewuenschteQuelle(argumente);
  if (!kennung) {
    std::cerr << "Aufruf: vl3d-ls PROJEKTDATEI\n";
    return 2;
  }
  auto verzeichnis = vl::quelleOeffnen(*kennung);
  if (!verzeichnis) {
    std::cerr << verzeichnis.error() << "\n";
    return 1;
  }
  std::cout << vl::indexDokument(*kennung, **verzeichnis) << "\n";
  return 0;
}
