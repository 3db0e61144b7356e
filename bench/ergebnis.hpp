// ergebnis.hpp – die eine maschinenlesbare Zeile je Kennzahl, die bench/alle einsammelt.
#pragma once

#include <cstdio>
#include <string>

namespace vl::bench {

// ERGEBNIS, Kennzahl, unser Wert, Wert des Vergleichs, Verhältnis unser/Vergleich – durch Tabulatoren getrennt.
inline void ergebnis(const std::string& kennzahl, const std::string& unser, const std::string& vergleich, double verhaeltnis) {
  std::string v = std::to_string(verhaeltnis);
  v = v.substr(0, v.find('.') + 3);
  if (const auto punkt = v.find('.'); punkt != std::string::npos) v[punkt] = ',';
  std::printf("ERGEBNIS\t%s\t%s\t%s\t%s\n", kennzahl.c_str(), unser.c_str(), vergleich.c_str(), v.c_str());
}

}  // namespace vl::bench
