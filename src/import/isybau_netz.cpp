// isybau_netz.cpp – Ursprung wählen, Achsen aus Kanten oder Knoten bilden.
#include "isybau_netz.hpp"

#include <algorithm>
#include <cmath>

namespace vl::imp {

namespace {

// Dereferences the coordinates without a check, so both points must have a position.
double abstand2d(const LandPunkt& a, const LandPunkt& b) { return std::hypot(*a.rechts - *b.rechts, *a.hoch - *b.hoch); }

}  // namespace

std::string Ursprung::text() const {
  std::string t = "Rechtswert " + kommaZahl("%.0f", rechts) + " · Hochwert " + kommaZahl("%.0f", hoch) + " · Höhe " +
                  kommaZahl("%.2f", hoehe) + " m";
  if (!crsLage.empty() || !crsHoehe.empty()) {
    t += " (";
    t += crsLage.empty() ? "Lage ohne Angabe" : crsLage;
    if (!crsHoehe.empty()) t += ", " + crsHoehe;
    t += ")";
  }
  return t;
}

// Takes the cover heights by value because it sorts them. The inverts are consulted only when
// there is no cover height.
Ursprung ursprungWaehlen(const std::vector<LandPunkt>& punkte, std::vector<double> deckelHoehen,
                         const std::vector<double>& sohlHoehen) {
  Ursprung u;
  double minR = INFINITY, maxR = -INFINITY, minH = INFINITY, maxH = -INFINITY;
  for (const auto& p : punkte) {
    if (!p.hatLage()) continue;
    minR = std::min(minR, *p.rechts), maxR = std::max(maxR, *p.rechts);
    minH = std::min(minH, *p.hoch), maxH = std::max(maxH, *p.hoch);
  }
  // Without any positioned point the minimum is still infinite and above the maximum, so the
  // origin keeps its zeros.
  if (minR <= maxR) {
    // Dividing the sum by 200 halves it and converts to hundreds in one step: 3456712 and 3457100
    // give 34569.06, rounded 34569, hence 3456900.
    u.rechts = std::round((minR + maxR) / 200.0) * 100.0;
    u.hoch = std::round((minH + maxH) / 200.0) * 100.0;
  }
  if (!deckelHoehen.empty()) {
    std::sort(deckelHoehen.begin(), deckelHoehen.end());
    // For an even count this is the upper of the two middle values, not their mean.
    u.hoehe = std::round(deckelHoehen[deckelHoehen.size() / 2] * 10.0) / 10.0;
  } else if (!sohlHoehen.empty()) {
    u.hoehe = std::round((*std::max_element(sohlHoehen.begin(), sohlHoehen.end()) + 2.0) * 10.0) / 10.0;
  }
  return u;
}

std::optional<double> knotenSohle(const KnotenSatz& k) {
  // An invert point without a height does not end the search; cover and depth are still tried, for
  // example 52.40 - 2.15 = 50.25.
  if (k.sohle && k.sohle->hoehe) return k.sohle->hoehe;
  if (k.deckel && k.deckel->hoehe && k.tiefe) return *k.deckel->hoehe - *k.tiefe;
  return std::nullopt;
}

std::optional<std::vector<LandPunkt>> achseImLand(const std::vector<LandPunkt>& geometrie, const KnotenSatz* zulauf,
                                                  const KnotenSatz* ablauf, std::optional<double> sohleZulauf,
                                                  std::optional<double> sohleAblauf, double ersatzHoehe) {
  const LandPunkt* zu = zulauf ? zulauf->lage() : nullptr;
  const LandPunkt* ab = ablauf ? ablauf->lage() : nullptr;
  std::vector<LandPunkt> linie;
  if (geometrie.size() >= 2) {
    linie = geometrie;
    // Compares both ways of pairing the line ends with the nodes and turns the line if the crossed
    // pairing is shorter in total. On a tie, or if a node has no position, the given direction
    // stays.
    if (zu && ab &&
        abstand2d(linie.front(), *ab) + abstand2d(linie.back(), *zu) <
            abstand2d(linie.front(), *zu) + abstand2d(linie.back(), *ab))
      std::reverse(linie.begin(), linie.end());
  } else if (zu && ab && abstand2d(*zu, *ab) > 1e-6) {
    // Die Lagepunkte der Knoten tragen meist die Deckelhöhe: eine Sohle ist das nicht.
    linie = {*zu, *ab};
    for (auto& p : linie) p.hoehe.reset();
  } else {
    return std::nullopt;
  }
  // Sohlhöhen der Enden: Haltung, dann Knoten, dann die Höhe des Geometriepunkts.
  auto ende = [](std::optional<double> haltung, const KnotenSatz* k, const LandPunkt& p) -> std::optional<double> {
    if (haltung) return haltung;
    if (k)
      if (auto s = knotenSohle(*k)) return s;
    return p.hoehe;
  };
  // Must come after the turning, since front now stands for the inlet and back for the outlet.
  auto zA = ende(sohleZulauf, zulauf, linie.front());
  auto zE = ende(sohleAblauf, ablauf, linie.back());
  // If only one end has a height, the axis becomes level at that height; if neither has one,
  // ersatzHoehe applies to both.
  if (!zA) zA = zE;
  if (!zE) zE = zA;
  const double a = zA.value_or(ersatzHoehe), e = zE.value_or(ersatzHoehe);
  std::vector<double> lauf{0};
  for (std::size_t i = 1; i < linie.size(); ++i) lauf.push_back(lauf.back() + abstand2d(linie[i - 1], linie[i]));
  const double gesamt = lauf.back();
  // Replaces the height of every point, including intermediate ones. With 50 and 49 at the ends
  // and points at 0, 10 and 40 m, the heights are 50, 49.75 and 49. A total length of zero would
  // divide by zero, so all points then get the inlet height.
  for (std::size_t i = 0; i < linie.size(); ++i)
    linie[i].hoehe = gesamt > 0 ? a + (e - a) * lauf[i] / gesamt : a;
  return linie;
}

// An empty axis or a single point has length 0.
double laenge3d(const std::vector<Punkt>& achse) {
  double l = 0;
  for (std::size_t i = 1; i < achse.size(); ++i)
    l += std::hypot(achse[i][0] - achse[i - 1][0], achse[i][1] - achse[i - 1][1], achse[i][2] - achse[i - 1][2]);
  return l;
}

}  // namespace vl::imp
