// dwa_beispiel.hpp – kleine DWA-M-150-Dokumente für die Tests, Satz für Satz nach der Feldliste (Fassung 2010).
#pragma once

#include <string>

namespace vl::test::dwa {

// Ein Feld; leer, wenn der Wert leer ist.
inline std::string f(const std::string& kennung, const std::string& wert) {
  return wert.empty() ? "" : "<" + kennung + ">" + wert + "</" + kennung + ">";
}

// Ein Geometriepunkt; Rechts-/Hochwert (GP003/GP004) oder Ost-/Nordwert (GP005/GP006), Höhe GP007.
inline std::string punkt(const std::string& r, const std::string& h, const std::string& z, bool ostNord = false) {
  return "<GP>" + f(ostNord ? "GP005" : "GP003", r) + f(ostNord ? "GP006" : "GP004", h) + f("GP007", z) + "</GP>";
}

// Ein Geometrieobjekt: Kennung „D“ Deckel, „B“ Sohle (Knoten), „H“ Haltung.
inline std::string geo(const std::string& kennung, const std::string& punkte) {
  return "<GO>" + f("GO002", kennung) + f("GO003", kennung == "H" ? "L" : "Pkt") + punkte + "</GO>";
}

inline std::string knoten(const std::string& name, const std::string& felder, const std::string& kinder = "") {
  return "<KG>" + f("KG001", name) + felder + kinder + "</KG>";
}

inline std::string haltung(const std::string& name, const std::string& oben, const std::string& unten,
                           const std::string& felder, const std::string& kinder = "") {
  return "<HG>" + f("HG001", name) + f("HG003", oben) + f("HG004", unten) + felder + kinder + "</HG>";
}

// Inspektion (HI oder KI) mit ihren Kopffeldern und den Zustandszeilen (HZ oder KZ).
inline std::string inspektion(const std::string& satz, const std::string& felder, const std::string& zeilen) {
  return "<" + satz + ">" + felder + zeilen + "</" + satz + ">";
}

inline std::string zeile(const std::string& satz, const std::string& felder) {
  return "<" + satz + ">" + felder + "</" + satz + ">";
}

inline std::string dokument(const std::string& kodierung, const std::string& inhalt, const std::string& fassung = "04-2010") {
  return "<?xml version=\"1.0\" encoding=\"" + kodierung + "\"?>\n<DATA>\n<FD>" + f("FD001", fassung) + f("FD002", "D") +
         "</FD>\n" + inhalt + "\n</DATA>\n";
}

}  // namespace vl::test::dwa
