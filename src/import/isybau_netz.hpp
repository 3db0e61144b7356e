// isybau_netz.hpp – Landeskoordinaten in das lokale System des Projekts: Ursprung, Achsen, Schächte.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "isybau_daten.hpp"

namespace vl::imp {

using Punkt = std::array<double, 3>;

// Lokaler Ursprung: Mitte der Lagepunkte, auf 100 m gerundet; Höhenbezug: Median der
// Deckelhöhen auf 0,1 m gerundet, damit das Gelände bei z = 0 liegt (ohne Deckel: höchste Sohle + 2 m).
struct Ursprung {
  double rechts = 0, hoch = 0, hoehe = 0;
  std::string crsLage, crsHoehe;
  Punkt lokal(double r, double h, double z) const { return {r - rechts, h - hoch, z - hoehe}; }
  std::string text() const;  // für Nutzer: „Rechtswert … · Hochwert … · Höhe … m (CRS)“
};
Ursprung ursprungWaehlen(const std::vector<LandPunkt>& punkte, std::vector<double> deckelHoehen,
                         const std::vector<double>& sohlHoehen);

// Sohlhöhe eines Knotens: Sohlpunkt, sonst Deckelhöhe minus Schachttiefe.
std::optional<double> knotenSohle(const KnotenSatz& k);

// Achse vom Zulauf zum Ablauf in Landeskoordinaten: die Kantengeometrie (zum Zulauf hin gedreht,
// wenn sie andersherum liegt), sonst die Lage der beiden Knoten. Enden auf den Sohlhöhen der Haltung,
// sonst der Knoten; Zwischenpunkte nach ihrem Abstand dazwischen. Nichts, wenn die Lage fehlt.
std::optional<std::vector<LandPunkt>> achseImLand(const std::vector<LandPunkt>& geometrie, const KnotenSatz* zulauf,
                                                  const KnotenSatz* ablauf, std::optional<double> sohleZulauf,
                                                  std::optional<double> sohleAblauf, double ersatzHoehe);

double laenge3d(const std::vector<Punkt>& achse);

}  // namespace vl::imp
