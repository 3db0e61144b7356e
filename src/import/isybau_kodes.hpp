// isybau_kodes.hpp – Bedeutungen der Kodes (Werkstoffe, Zustandskodes) und die Regel der Schadensklasse.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace vl::imp {

// Klarname eines Werkstoffkürzels der Referenzliste („B“ → „Beton“); unbekannte Kürzel bleiben stehen.
std::string werkstoffName(std::string_view kuerzel);

// Bedeutung eines Hauptkodes der Zustandserfassung nach DIN EN 13508-2 („BAB“ → „Rissbildung“);
// leer, wenn der Kode nicht bekannt ist.
std::string_view kodeBedeutung(std::string_view kode);

// Zustandsklasse 0 (sehr starker Mangel) … 5 (kein Mangel) → Schadensklasse des Viewers:
// 0–1 „A“, 2 „B“, 3–4 „C“, 5 und alles andere ohne Klasse (leer).
std::string schadensklasse(std::optional<int> zustandsklasse);

// Die maßgebende Zustandsklasse aus den drei Kriterien (Dichtheit, Standsicherheit,
// Betriebssicherheit): je Kriterium die manuelle Klasse, sonst die endgültige automatische, sonst
// die vorläufige automatische; davon die schwerste (kleinste). Ohne Kriterium die Gesamtklasse.
struct KriteriumKlassen {
  std::optional<int> manuell, endgueltig, vorlaeufig;
};
std::optional<int> massgebendeKlasse(const KriteriumKlassen& dichtheit, const KriteriumKlassen& standsicherheit,
                                     const KriteriumKlassen& betriebssicherheit, std::optional<int> gesamt);

}  // namespace vl::imp
