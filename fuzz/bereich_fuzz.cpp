// bereich_fuzz.cpp – Range-Kopf und Dezimalzahlen: die Eingabe ist der Kopfwert, geprüft
// gegen viele Eintragsgrößen, darunter die Fenstergrenzen und die Zahlen im Kopf ±1.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "bereich.hpp"
#include "gegenprobe.hpp"

namespace {

using gegenprobe::kMiB;

// Starts from fixed sizes, then adds every number n taken from the header together with n±1 and
// n±2, since the interesting cases sit where a header number touches the entry size. For
// "bytes=5-9" the first run adds 5, 5, 4, 6, 3, 7. Duplicates only repeat a check.
std::vector<std::uint64_t> groessen(std::string_view kopf) {
  std::vector<std::uint64_t> g = {0,           1,           2,           10,
                                  4 * kMiB - 1, 4 * kMiB,    4 * kMiB + 1, 32 * kMiB - 1,
                                  32 * kMiB,   32 * kMiB + 1, 100 * kMiB, UINT64_MAX / 2,
                                  UINT64_MAX - 1, UINT64_MAX};
  // Die ersten Zahlen des Kopfes und ihre Nachbarn treffen die Grenzen „erstes = Größe − 1“ usw.
  std::size_t i = 0;
  // At most three digit runs count. If no digits are left, j equals i and the round adds nothing.
  for (int gefunden = 0; gefunden < 3 && i < kopf.size(); ++gefunden) {
    while (i < kopf.size() && (kopf[i] < '0' || kopf[i] > '9')) ++i;
    std::size_t j = i;
    while (j < kopf.size() && kopf[j] >= '0' && kopf[j] <= '9') ++j;
    if (j > i) {
      // A run above 2^64−1 yields no value and is skipped. The two guards below stop n−d and n+d
      // from wrapping, so 0 is never lowered and UINT64_MAX never raised.
      if (const auto n = gegenprobe::zahl(kopf.substr(i, j - i))) {
        for (const std::uint64_t d : {0, 1, 2}) {
          if (*n >= d) g.push_back(*n - d);
          if (*n <= UINT64_MAX - d) g.push_back(*n + d);
        }
      }
    }
    i = j;
  }
  return g;
}

std::string text(const char* was, std::string_view kopf, std::uint64_t groesse) {
  return std::string(was) + " für \"" + std::string(kopf) + "\" bei Größe " + std::to_string(groesse);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* daten, std::size_t laenge) {
  const std::string_view kopf(reinterpret_cast<const char*>(daten), laenge);

  const auto zahl = vl::dezimalLesen(kopf);
  const auto zahlErwartet = gegenprobe::zahl(kopf);
  VL_PRUEFEN(zahl == zahlErwartet, "dezimalLesen(\"" + std::string(kopf) + "\")");

  for (const std::uint64_t groesse : groessen(kopf)) {
    const auto b = vl::bereichLesen(kopf, groesse);
    const auto e = gegenprobe::bereich(kopf, groesse);
    VL_PRUEFEN(b.has_value() == e.has_value(), text("Erfüllbarkeit", kopf, groesse));
    // Both readers agree on emptiness by now, so e holds a value whenever b does.
    if (!b) continue;
    VL_PRUEFEN(groesse > 0, text("Bereich im leeren Eintrag", kopf, groesse));
    VL_PRUEFEN(b->erstes <= b->letztes && b->letztes < groesse, text("Grenzen", kopf, groesse));
    const std::uint64_t fenster = e->offen ? 4 * kMiB : 32 * kMiB;
    // Compares the distance, not the length, which avoids a +1: a full 4 MiB window from 0 ends at
    // 4194303, and 4194303 < 4194304 holds.
    VL_PRUEFEN(b->letztes - b->erstes < fenster, text("Fenster", kopf, groesse));
    VL_PRUEFEN(b->erstes == e->erstes && b->letztes == e->letztes,
               text("Bereich ", kopf, groesse) + ": " + std::to_string(b->erstes) + "-" +
                   std::to_string(b->letztes) + " statt " + std::to_string(e->erstes) + "-" +
                   std::to_string(e->letztes));
  }
  return 0;
}
