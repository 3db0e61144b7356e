// plausibel.cpp – Nullhöhen, Höhen im Feld der Tiefe, DN 0 und Haltungen falscher Länge erkennen.
#include "plausibel.hpp"

#include <algorithm>
#include <cmath>

namespace vl::imp {

namespace {

constexpr double kHoechsteSchachttiefe = 30.0;  // m; tiefer sind Schächte in Ortsnetzen nicht
// Relative, so short pipes get a small margin and long ones a large one: 2 m at 10 m, 20 m at 100
// m.
constexpr double kLaengeToleranz = 0.2;          // Anteil der angegebenen Länge
constexpr double kHoehenUeber = 10.0;            // m; ab diesem Median ist eine Null keine Höhe

// Length in plan, without heights. Every point must have both coordinates, since they are
// dereferenced unchecked; fewer than two points give 0.
double laenge2d(const std::vector<LandPunkt>& linie) {
  double l = 0;
  for (std::size_t i = 1; i < linie.size(); ++i)
    l += std::hypot(*linie[i].rechts - *linie[i - 1].rechts, *linie[i].hoch - *linie[i - 1].hoch);
  return l;
}

// For a stated 50 m the margin is 10 m: 41 m passes, 39 m deviates. The stated length must be
// positive, which the caller checks first.
bool weicht(double gezeichnet, double angegeben) { return std::fabs(gezeichnet - angegeben) > kLaengeToleranz * angegeben; }

}  // namespace

// Works in two passes: all heights are gathered first to judge what a zero means in this network,
// then nodes and pipes are changed in place. Nodes come first, since the length check of the pipes
// uses their positions.
std::vector<std::string> unplausiblesEntfernen(std::map<std::string, KnotenSatz>& knoten,
                                               std::map<std::string, HaltungSatz>& haltungen) {
  std::vector<std::string> warnungen;
  // Median aller angegebenen Höhen, Nullen ausgenommen.
  std::vector<double> hoehen;
  auto sammeln = [&](const std::optional<double>& z) {
    // Anything below 1 mm counts as zero. The same limit applies when zeros are removed, so the
    // values in question do not pull the median down.
    if (z && std::fabs(*z) >= 0.001) hoehen.push_back(*z);
  };
  for (const auto& [n, k] : knoten)
    for (const auto* p : {&k.deckel, &k.sohle})
      if (*p) sammeln((*p)->hoehe);
  for (const auto& [n, h] : haltungen) {
    sammeln(h.sohleZulauf), sammeln(h.sohleAblauf);
    for (const auto& p : h.geometrie) sammeln(p.hoehe);
  }
  std::sort(hoehen.begin(), hoehen.end());
  // The median resists single outliers: 3, 48, 50 and 52 give 50, so zeros are empty fields. In a
  // low-lying network with a median of 10 m or less, zeros stay as real heights.
  const bool nullIstLeer = !hoehen.empty() && hoehen[hoehen.size() / 2] > kHoehenUeber;
  auto nullHoehe = [&](std::optional<double>& z, const std::string& wer, const char* was) {
    if (!nullIstLeer || !z || std::fabs(*z) >= 0.001) return;
    warnungen.push_back(wer + ": " + was + " 0,000 m, wo die übrigen Höhen über " + kommaZahl("%g", kHoehenUeber) +
                        " m liegen – als fehlend behandelt");
    z.reset();
  };

  for (auto& [name, k] : knoten) {
    const std::string wer = k.art.empty() ? "Knoten " + name : k.art + " " + name;
    if (k.deckel) nullHoehe(k.deckel->hoehe, wer, "Deckelhöhe");
    if (k.sohle) nullHoehe(k.sohle->hoehe, wer, "Sohlhöhe");
    // Independent of the median: 52.30 is dropped with the hint that it is probably a height, 0 or
    // a negative value without it.
    if (k.tiefe && (*k.tiefe > kHoechsteSchachttiefe || *k.tiefe <= 0)) {
      warnungen.push_back(wer + ": Schachttiefe " + kommaZahl("%.2f", *k.tiefe) + " m ist keine Tiefe" +
                          (*k.tiefe > kHoechsteSchachttiefe ? " (eher eine Höhe)" : "") + " – als fehlend behandelt");
      k.tiefe.reset();
    }
  }
  for (auto& [name, h] : haltungen) {
    const std::string wer = (h.anschluss ? "Anschlussleitung " : "Haltung ") + name;
    nullHoehe(h.sohleZulauf, wer, "Sohlhöhe oben");
    nullHoehe(h.sohleAblauf, wer, "Sohlhöhe unten");
    bool punktNull = false;
    // Only the height goes, the point stays for the position. The flag gives one warning per pipe,
    // however many points are affected.
    for (auto& p : h.geometrie)
      if (nullIstLeer && p.hoehe && std::fabs(*p.hoehe) < 0.001) p.hoehe.reset(), punktNull = true;
    if (punktNull)
      warnungen.push_back(wer + ": Punkthöhe 0,000 m in der Geometrie, wo die übrigen Höhen über " +
                          kommaZahl("%g", kHoehenUeber) + " m liegen – als fehlend behandelt");
    if (h.profilhoehe && *h.profilhoehe <= 0) {
      warnungen.push_back(wer + ": Profilhöhe " + kommaZahl("%g", *h.profilhoehe) + " mm – als fehlend behandelt");
      h.profilhoehe.reset();
    }
    // Without a positive stated length or a drawn line there is nothing to compare.
    if (!h.laenge || *h.laenge <= 0 || h.geometrie.size() < 2) continue;
    const double gezeichnet = laenge2d(h.geometrie);
    if (!weicht(gezeichnet, *h.laenge)) continue;
    const auto zu = knoten.find(h.zulauf), ab = knoten.find(h.ablauf);
    const LandPunkt* a = zu == knoten.end() ? nullptr : zu->second.lage();
    const LandPunkt* b = ab == knoten.end() ? nullptr : ab->second.lage();
    // The nodes act as the third witness. With 50 m stated and 20 m drawn, nodes 48 m apart
    // confirm the stated length and the drawing goes; if they are 20 m apart or have no position,
    // the stated length goes.
    const bool knotenPassen = a && b && !weicht(std::hypot(*a->rechts - *b->rechts, *a->hoch - *b->hoch), *h.laenge);
    warnungen.push_back(wer + ": gezeichnete Länge " + kommaZahl("%.2f", gezeichnet) + " m weicht mehr als " +
                        kommaZahl("%g", kLaengeToleranz * 100) + " % von der angegebenen " + kommaZahl("%.2f", *h.laenge) +
                        " m ab – " + (knotenPassen ? "Geometrie als fehlend behandelt, Lage aus den Knoten"
                                                   : "angegebene Länge als fehlend behandelt"));
    if (knotenPassen) h.geometrie.clear();
    else h.laenge.reset();
  }
  return warnungen;
}

}  // namespace vl::imp
