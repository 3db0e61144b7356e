// Regeln des Imports als Tabellen: Schadensklasse, Werkstoffe, Zeiten im Film, Namensvergleich.
#include <gtest/gtest.h>

#include "isybau_daten.hpp"
#include "isybau_kodes.hpp"
#include "medien_suche.hpp"

namespace vl::imp {
namespace {

// Checks the ISYBAU import rules that work on plain values, comparing results with fixed
// expectations: condition class to viewer letter, choice of the decisive class, code names, film
// positions and file names. The tests share no state, so their order does not matter. In the film
// test, frame counters pass through a start frame or an offset table to become seconds, and
// seconds become display text.
TEST(Schadensklasse, ZustandsklasseZuKlasseDesViewers) {
  const std::pair<std::optional<int>, std::string> faelle[] = {
      {0, "A"}, {1, "A"}, {2, "B"}, {3, "C"}, {4, "C"}, {5, ""}, {6, ""}, {-1, ""}, {std::nullopt, ""},
  };
  for (const auto& [zk, klasse] : faelle) {
    SCOPED_TRACE(zk ? std::to_string(*zk) : "keine");
    EXPECT_EQ(schadensklasse(zk), klasse);
  }
}

TEST(Schadensklasse, MassgebendIstDieSchwersteDerKriterien) {
  using K = KriteriumKlassen;
  const K leer;
  struct Fall {
    const char* was;
    K d, s, b;
    std::optional<int> gesamt, erwartet;
  };
  // Each criterion settles on one value: manual, then final, then provisional. The lowest of these
  // wins, and the overall class counts only when no criterion has a value. With K{5, 0, 0} beside
  // a criterion of 2 the result is 2: the manual 5 replaces the 0, and 2 is lower than 5.
  const Fall faelle[] = {
      {"endgültig vor vorläufig", K{std::nullopt, 3, 1}, leer, leer, std::nullopt, 3},
      {"vorläufig ohne endgültige", K{std::nullopt, std::nullopt, 2}, leer, leer, std::nullopt, 2},
      {"manuell vor automatisch", K{4, 1, 1}, leer, leer, std::nullopt, 4},
      {"schwerstes Kriterium", K{std::nullopt, 3, 3}, K{std::nullopt, 1, 2}, K{std::nullopt, 4, 4}, std::nullopt, 1},
      {"manuell mildert nur sein Kriterium", K{5, 0, 0}, K{std::nullopt, 2, 2}, leer, std::nullopt, 2},
      {"Gesamtklasse ohne Kriterium", leer, leer, leer, 3, 3},
      {"Kriterium vor Gesamtklasse", leer, K{std::nullopt, 2, 2}, leer, 0, 2},
      {"nichts", leer, leer, leer, std::nullopt, std::nullopt},
  };
  for (const auto& f : faelle) {
    SCOPED_TRACE(f.was);
    EXPECT_EQ(massgebendeKlasse(f.d, f.s, f.b, f.gesamt), f.erwartet);
  }
}

TEST(Kodes, WerkstoffeUndZustandskodes) {
  EXPECT_EQ(werkstoffName("B"), "Beton");
  EXPECT_EQ(werkstoffName(" stz "), "Steinzeug");
  EXPECT_EQ(werkstoffName("PVCU"), "Polyvinylchlorid hart");
  EXPECT_EQ(werkstoffName("XYZ"), "XYZ");
  EXPECT_EQ(kodeBedeutung("BAB"), "Rissbildung");
  EXPECT_EQ(kodeBedeutung("bbc"), "Ablagerungen");
  EXPECT_EQ(kodeBedeutung("BABBA"), "Rissbildung");
  EXPECT_EQ(kodeBedeutung("QQQ"), "");
}

TEST(FilmZeit, TimecodeUndOffsets) {
  // HHMMSSFF bei 25 Bildern je Sekunde
  EXPECT_EQ(timecodeFrame("00001500", 25), 375);
  EXPECT_EQ(timecodeFrame("01020304", 25), ((1 * 60 + 2) * 60 + 3) * 25 + 4);
  // Short input is filled up from the left, so 1500 means 15 seconds and 0 frames.
  EXPECT_EQ(timecodeFrame("1500", 30), 15 * 30);
  EXPECT_EQ(timecodeFrame("", 25), std::nullopt);
  EXPECT_EQ(timecodeFrame("12a4", 25), std::nullopt);
  EXPECT_EQ(timecodeFrame("123456789", 25), std::nullopt);

  FilmSatz film;
  film.fps = 25;
  film.start = 50;
  EXPECT_DOUBLE_EQ(filmSekunden(film, 300), 10.0);  // ohne Offsets ab dem Startframe
  EXPECT_DOUBLE_EQ(filmSekunden(film, 10), 0.0);    // vor dem Start nie negativ
  film.offsets = {{250, 0}, {1000, 700}};
  EXPECT_DOUBLE_EQ(filmSekunden(film, 375), 5.0);  // 375 − 250 + 0
  // The last offset at or before the counter applies: 1100 falls under {1000, 700}, which gives
  // film frame 800 and, at 25 fps, 32 s.
  EXPECT_DOUBLE_EQ(filmSekunden(film, 1100), 32.0);  // 1100 − 1000 + 700
  EXPECT_DOUBLE_EQ(filmSekunden(film, 200), 6.0);  // vor dem ersten Offset: ab Start

  EXPECT_EQ(zeitText(5.0), "00:00:05");
  EXPECT_EQ(zeitText(3723.9), "01:02:03");
  EXPECT_EQ(zeitText(-1), "00:00:00");
}

TEST(MedienSuche, NamenOhneGrossKlein) {
  EXPECT_EQ(kleinSchreiben("BILD_01.JPG"), "bild_01.jpg");
  // The × sits among the Latin-1 capitals but has no small form, so it must stay unchanged.
  EXPECT_EQ(kleinSchreiben("MÜHLWEG Ä×"), "mühlweg ä×");
  EXPECT_EQ(dateiName("C:\\Fotos\\H1\\b.jpg"), "b.jpg");
  EXPECT_EQ(dateiName("fotos/b.jpg"), "b.jpg");
  EXPECT_EQ(dateiName("b.jpg"), "b.jpg");
}

}  // namespace
}  // namespace vl::imp
