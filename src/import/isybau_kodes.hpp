// isybau_kodes.hpp – Bedeutungen der Kodes (Werkstoffe, Zustandskodes) und die Regel der Schadensklasse.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>

namespace vl::imp {

using KodePaar = std::pair<std::string_view, std::string_view>;

// Klartext eines Kürzels aus einer Tabelle (Kürzel in Großbuchstaben), ohne Unterschied von Groß- und
// Kleinschreibung und Leerzeichen außen; ein unbekanntes Kürzel bleibt stehen, wie es ist.
std::string nachschlagen(std::span<const KodePaar> tabelle, std::string_view kuerzel);

// Klarname eines Werkstoffkürzels der Referenzliste („B“ → „Beton“); unbekannte Kürzel bleiben stehen.
std::string werkstoffName(std::string_view kuerzel);

// Bedeutung eines Hauptkodes der Zustandserfassung nach DIN EN 13508-2 („BAB“ → „Rissbildung“;
// Schachtkodes „DA…“/„DB…“ wie die gleichnamigen Rohrkodes); leer, wenn der Kode nicht bekannt ist.
std::string_view kodeBedeutung(std::string_view kode);

// Was die Mengen eines Kodes bedeuten („BCA“: Durchmesser in mm); leer, wo der Kode nichts festlegt.
struct Mengen {
  std::string_view name1, einheit1, name2, einheit2;
};
Mengen kodeMengen(std::string_view kode);

// Klartexte der Referenzlisten: Schachtbereich („A“ → „Abdeckung und Rahmen“), Entwässerungsart
// („KS“), Profilart („0“ → „Kreisprofil“). Unbekanntes bleibt stehen, wie es ist.
std::string schachtbereichName(std::string_view kuerzel);
std::string kanalartName(std::string_view kuerzel);
std::string profilartName(std::string_view kuerzel);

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
