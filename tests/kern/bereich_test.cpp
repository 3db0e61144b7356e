// Range-Köpfe: jede Form und jeder 416-Fall, mit den Fenstern von 4 und 32 MiB.
#include <gtest/gtest.h>

#include "bereich.hpp"

namespace {

// Checks how a Range header and an entry size become one inclusive byte range, or none when the
// header cannot be satisfied. A single table drives the test; each row goes through bereichLesen
// on its own. It covers malformed headers, clamping to the size, the window limits and sizes close
// to 2^64.
constexpr std::uint64_t MiB = 1048576;

struct Fall {
  const char* kopf;
  std::uint64_t groesse;
  bool erfuellbar;
  std::uint64_t erstes, letztes;
};

TEST(Bereich, FormenUndFenster) {
  // An open end gets 4 MiB: from 5 the last byte is 5 + 4194304 - 1 = 4194308. Explicit ends and
  // suffixes get at most 32 MiB: the last 99999999 of 104857600 bytes start at 4857601 and stop at
  // 38412032. Of several ranges only the first is served.
  const Fall faelle[] = {
      {"bytes=0-0", 10, true, 0, 0},
      {"bytes=5-", 100 * MiB, true, 5, 4194308},
      {"bytes=0-99999999", 100 * MiB, true, 0, 33554431},
      {"bytes=-10", 4, true, 0, 3},
      {"bytes=-3", 10, true, 7, 9},
      {"bytes=-99999999", 100 * MiB, true, 4857601, 38412032},
      {"bytes=2-100", 10, true, 2, 9},
      {"bytes=0-1,5-6", 10, true, 0, 1},
      {"  bytes= +2 - +4 ", 10, true, 2, 4},
      {"bytes=9-9", 10, true, 9, 9},
      {"bytes=-0", 4, false, 0, 0},
      {"bytes=10-5", 100, false, 0, 0},
      {"bytes=abc", 10, false, 0, 0},
      {"items=0-1", 10, false, 0, 0},
      {"Bytes=0-1", 10, false, 0, 0},
      {"bytes=5", 10, false, 0, 0},
      {"bytes=0-0", 0, false, 0, 0},
      {"bytes=-5", 0, false, 0, 0},
      {"bytes=10-", 10, false, 0, 0},
      {"bytes=+-1", 10, false, 0, 0},
      {"bytes=--1", 10, false, 0, 0},
      {"bytes=-", 10, false, 0, 0},
      {"bytes=18446744073709551616-", 10, false, 0, 0},
      {"bytes=0-18446744073709551615", 10, true, 0, 9},
      {"bytes=1 2-3", 10, false, 0, 0},
      // Größen nahe 2^64: ein entfernter Eintrag nennt seine Größe, bevor sein Kopf geprüft ist.
      // Das Fenster darf dort nicht über 2^64 hinausrechnen.
      {"bytes=-1", 18446744073709551614u, true, 18446744073709551613u, 18446744073709551613u},
      {"bytes=-5", 18446744073709551615u, true, 18446744073709551610u, 18446744073709551614u},
      {"bytes=18446744073709551610-", 18446744073709551615u, true, 18446744073709551610u,
       18446744073709551614u},
      {"bytes=18446744073709551600-18446744073709551613", 18446744073709551615u, true,
       18446744073709551600u, 18446744073709551613u},
      {"bytes=18446744073709551614-18446744073709551614", 18446744073709551615u, true,
       18446744073709551614u, 18446744073709551614u},
  };
  for (const auto& f : faelle) {
    SCOPED_TRACE(f.kopf);
    const auto b = vl::bereichLesen(f.kopf, f.groesse);
    // Must stop here on a mismatch, since the bounds are read only from an existing result; the
    // zeros in unsatisfiable rows are not compared.
    ASSERT_EQ(b.has_value(), f.erfuellbar);
    if (b) {
      EXPECT_EQ(b->erstes, f.erstes);
      EXPECT_EQ(b->letztes, f.letztes);
    }
  }
}

}  // namespace
