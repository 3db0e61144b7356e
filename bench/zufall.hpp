// zufall.hpp – deterministischer Zufall (xorshift64*) der Messungen: jeder Lauf erzeugt dieselben Daten.
#pragma once

#include <algorithm>
#include <cstdint>

struct Zufall {
  std::uint64_t z;
  std::uint64_t naechste() {
    z ^= z >> 12;
    z ^= z << 25;
    z ^= z >> 27;
    return z * 0x2545F4914F6CDD1DULL;
  }
  std::uint64_t bis(std::uint64_t n) { return naechste() % n; }  // 0 … n−1
  std::uint64_t zwischen(std::uint64_t a, std::uint64_t b) { return a + bis(b - a + 1); }
  // Längen logarithmisch gleichverteilt zwischen 1 und n.
  std::uint64_t laenge(std::uint64_t n) {
    const int bits = static_cast<int>(bis(64 - __builtin_clzll(n)) + 1);
    const std::uint64_t l = 1 + bis(bits >= 64 ? n : std::min<std::uint64_t>(n, 1ULL << bits));
    return std::min(l, n);
  }
};
