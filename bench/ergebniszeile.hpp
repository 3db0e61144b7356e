// ergebniszeile.hpp – die eine maschinenlesbare Zeile je Kennzahl, die bench/alle einsammelt.
#pragma once

#include <cmath>
#include <cstdio>
#include <string>

#include "text.hpp"

namespace vl::bench {

// ERGEBNIS, Kennzahl, unser Wert, Wert des Vergleichs, Verhältnis unser/Vergleich – durch Tabulatoren getrennt.
// Das Verhältnis mit drei gültigen Ziffern, damit auch 0,0075 nicht zu 0,00 wird; keine Zahl (0/0) als "–".
inline void ergebnis(const std::string& kennzahl, const std::string& unser, const std::string& vergleich, double verhaeltnis) {
  const std::string v = !std::isfinite(verhaeltnis) ? "–" : zahlText(verhaeltnis >= 100 ? "%.0f" : "%.3g", verhaeltnis);
  std::printf("ERGEBNIS\t%s\t%s\t%s\t%s\n", kennzahl.c_str(), unser.c_str(), vergleich.c_str(), v.c_str());
}

}  // namespace vl::bench
