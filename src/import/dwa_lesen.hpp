// dwa_lesen.hpp – Knoten (KG) und Haltungen (HG) einer DWA-M-150-Datei mit ihren Inspektionen lesen.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "isybau_daten.hpp"

namespace vl::imp {

// Ein Satz der obersten Ebene: ein Knoten mit seinen Schachtinspektionen (KI/KZ) oder eine Haltung
// oder Anschlussleitung mit ihren Inspektionen (HI/HZ), in denselben Formen wie die ISYBAU-Sätze.
struct DwaObjekt {
  std::string art, name;  // für Meldungen: „Knoten S1“, „Haltung H1“
  std::string crsHoehe;   // Höhensystem des ersten Punkts (GP010), ausgeschrieben
  std::optional<KnotenSatz> knoten;
  std::optional<HaltungSatz> haltung;
  std::vector<InspektionSatz> inspektionen;
  std::vector<std::string> warnungen;
};
DwaObjekt dwaKnotenLesen(const XmlElement& kg);
DwaObjekt dwaHaltungLesen(const XmlElement& hg);

// Datum „TT.MM.JJJJ“ oder „JJJJ-MM-TT“ als „JJJJ-MM-TT“; nichts bei anderem Text.
std::optional<std::string> dwaDatum(std::string_view text);

// Videozählerstand (HZ008/KZ008) in Sekunden: „HH:MM:SS“, „HH:MM:SS:FF“ (25 Bilder je Sekunde),
// „MM:SS“ oder eine Zahl von Sekunden (auch mit Dezimalkomma); nichts bei anderem Text.
std::optional<double> dwaVideoSekunden(std::string_view text);

}  // namespace vl::imp
