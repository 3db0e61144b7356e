// zeiten.hpp – die Zeiten einer Messreihe in ms: jeden Schritt stoppen, Median und Minimum bilden.
#pragma once

#include <algorithm>
#include <chrono>
#include <vector>

namespace vl::bench {

struct Zeiten {
  std::vector<double> ms;

  // Misst einen Aufruf von `schritt` und liefert, was er liefert.
  template <class F>
  auto stoppen(F&& schritt) {
    const auto start = std::chrono::steady_clock::now();
    auto ergebnis = schritt();
    ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    return ergebnis;
  }

  // Bei gerader Zahl von Werten das Mittel der beiden mittleren; 0 ohne Werte.
  double median() const {
    if (ms.empty()) return 0;
    auto s = ms;
    std::sort(s.begin(), s.end());
    const std::size_t m = s.size() / 2;
    return s.size() % 2 ? s[m] : (s[m - 1] + s[m]) / 2;
  }
  double minimum() const { return ms.empty() ? 0 : *std::min_element(ms.begin(), ms.end()); }
};

}  // namespace vl::bench
