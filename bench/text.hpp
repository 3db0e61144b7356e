// text.hpp – Text nach printf-Muster für die Ausgaben der Messprogramme (g++ 12 hat noch kein std::format).
#pragma once

#include <cstdio>
#include <string>

namespace vl::bench {

template <class... A>
std::string text(const char* muster, A... a) {
  const int n = std::snprintf(nullptr, 0, muster, a...);
  std::string s(static_cast<std::size_t>(n), '\0');
  std::snprintf(s.data(), s.size() + 1, muster, a...);
  return s;
}

// Eine Zahl nach printf-Muster, mit Dezimalkomma wie in den übrigen Ausgaben.
inline std::string zahlText(const char* muster, double x) {
  std::string s = text(muster, x);
  for (char& c : s)
    if (c == '.') c = ',';
  return s;
}

}  // namespace vl::bench
