// ergebnis.hpp – die eine maschinenlesbare Zeile je Kennzahl, die bench/alle einsammelt.
#pragma once

#include <cstdio>
#include <string>

namespace vl::bench {

// ERGEBNIS, Kennzahl, unser Wert, Wert des Vergleichs, Verhältnis unser/Vergleich – durch Tabulatoren getrennt.
// Das Verhältnis mit drei gültigen Ziffern, damit auch 0,0075 nicht zu 0,00 wird.
inline void ergebnis(const std::string& kennzahl, const std::string& unser, const std::string& vergleich, double verhaeltnis) {
  char v[32];
  std::snprintf(v, sizeof v, verhaeltnis >= 100 ? "%.0f" : "%.3g", verhaeltnis);
  for (char* c = v; *c; ++c)
    if (*c == '.') *c = ',';
  std::printf("ERGEBNIS\t%s\t%s\t%s\t%s\n", kennzahl.c_str(), unser.c_str(), vergleich.c_str(), v);
}

}  // namespace vl::bench
