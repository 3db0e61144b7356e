// isybau_kodes.cpp – Tabellen der Werkstoffe und Zustandskodes, Regel der Schadensklasse.
#include "isybau_kodes.hpp"

#include <algorithm>
#include <array>
#include <utility>

namespace vl::imp {

namespace {

using Paar = std::pair<std::string_view, std::string_view>;

// The array size is written out, so a new row needs the count raised as well. Too many rows fail
// to compile, too few leave empty pairs at the end. Keys must be upper case and without blanks at
// the edges, because the input is brought into that form before the comparison.
constexpr std::array<Paar, 34> kWerkstoffe{{
    {"AZ", "Asbestzement"},
    {"B", "Beton"},
    {"BS", "Betonsegmente"},
    {"CNS", "Edelstahl"},
    {"EIS", "Eisen und Stahl"},
    {"FZ", "Faserzement"},
    {"GFK", "Glasfaserverstärkter Kunststoff"},
    {"GG", "Grauguss"},
    {"GGG", "Duktiles Gusseisen"},
    {"KST", "Kunststoff"},
    {"MA", "Mauerwerk"},
    {"OB", "Ortbeton"},
    {"P", "Porosit"},
    {"PC", "Polymerbeton"},
    {"PCC", "Polymermodifizierter Zementbeton"},
    {"PE", "Polyethylen"},
    {"PEHD", "Polyethylen hoher Dichte"},
    {"PH", "Polyesterharz"},
    {"PHB", "Polyesterharzbeton"},
    {"PP", "Polypropylen"},
    {"PVC", "Polyvinylchlorid"},
    {"PVCU", "Polyvinylchlorid hart"},
    {"SFB", "Stahlfaserbeton"},
    {"SPB", "Spannbeton"},
    {"SB", "Stahlbeton"},
    {"ST", "Stahl"},
    {"STZ", "Steinzeug"},
    {"SZB", "Spritzbeton"},
    {"W", "Unbekannter Werkstoff"},
    {"ZG", "Ziegelwerk"},
    {"MIX", "Unterschiedliche Werkstoffe"},
    {"BOD", "Anstehender Boden"},
    {"RAS", "Rasen"},
    {"PFL", "Pflaster"},
}};

// Hauptkodes der Rohrleitungsinspektion (Schäden B…, Bestandsangaben A…).
constexpr std::array<Paar, 38> kKodes{{
    {"AEC", "Profiländerung"},
    {"AED", "Werkstoffänderung"},
    {"BAA", "Verformung"},
    {"BAB", "Rissbildung"},
    {"BAC", "Rohrbruch/Einsturz"},
    {"BAD", "Defektes Mauerwerk"},
    {"BAE", "Fehlender Mörtel"},
    {"BAF", "Oberflächenschaden"},
    {"BAG", "Einragender Anschluss"},
    {"BAH", "Schadhafter Anschluss"},
    {"BAI", "Einragendes Dichtungsmaterial"},
    {"BAJ", "Verschobene Verbindung"},
    {"BAK", "Schadhafte Innenauskleidung"},
    {"BAL", "Schadhafte Reparatur"},
    {"BAM", "Schadhafte Schweißnaht"},
    {"BAN", "Poröses Rohr"},
    {"BAO", "Boden sichtbar"},
    {"BAP", "Hohlraum sichtbar"},
    {"BBA", "Wurzeln"},
    {"BBB", "Anhaftende Stoffe"},
    {"BBC", "Ablagerungen"},
    {"BBD", "Eindringen von Bodenmaterial"},
    {"BBE", "Andere Hindernisse"},
    {"BBF", "Infiltration"},
    {"BBG", "Exfiltration"},
    {"BBH", "Ungeziefer"},
    {"BCA", "Anschluss"},
    {"BCB", "Punktuelle Reparatur"},
    {"BCC", "Krümmung der Leitung"},
    {"BCD", "Anfangsknoten"},
    {"BCE", "Endknoten"},
    {"BDA", "Allgemeines Foto"},
    {"BDB", "Allgemeine Anmerkung"},
    {"BDC", "Inspektion vor dem Endknoten beendet"},
    {"BDD", "Wasserspiegel"},
    {"BDE", "Zufluss aus einem Anschluss"},
    {"BDF", "Gefährliche Atmosphäre"},
    {"BDG", "Keine Sicht"},
}};

// Compares whole keys in table order and returns the first match. An empty view means not found,
// so an entry with an empty text would count as unknown. The texts are string literals, so the
// returned view stays valid.
template <std::size_t N>
std::string_view suchen(const std::array<Paar, N>& tabelle, std::string_view schluessel) {
  const auto it = std::find_if(tabelle.begin(), tabelle.end(), [&](const Paar& p) { return p.first == schluessel; });
  return it == tabelle.end() ? std::string_view() : it->second;
}

// Strips only blanks, not tabs or line breaks, and raises only a to z. Bytes of umlauts in UTF-8
// therefore pass through unchanged, whatever the locale.
std::string grossTrimm(std::string_view s) {
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  std::string g(s);
  for (auto& c : g)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return g;
}

}  // namespace

// An unknown abbreviation comes back in its normalised form, not as it was passed: " xyz " becomes
// "XYZ".
std::string werkstoffName(std::string_view kuerzel) {
  const std::string k = grossTrimm(kuerzel);
  const auto name = suchen(kWerkstoffe, k);
  return name.empty() ? k : std::string(name);
}

std::string_view kodeBedeutung(std::string_view kode) {
  // Kodes tragen oft Zusätze (etwa „BABBA“ aus Kode und Charakterisierungen); die ersten drei zählen.
  const std::string k = grossTrimm(kode);
  // A code shorter than three characters is looked up as it is and finds nothing. The view into k
  // lives only for the search; the result points into the table and so outlives k.
  return suchen(kKodes, std::string_view(k).substr(0, 3));
}

std::string schadensklasse(std::optional<int> zustandsklasse) {
  // Missing, negative and higher classes give the same empty text as class 5, and
  // feststellungLesen then leaves out the key "klasse".
  if (!zustandsklasse) return {};
  switch (*zustandsklasse) {
    case 0:
    case 1:
      return "A";
    case 2:
      return "B";
    case 3:
    case 4:
      return "C";
    default:
      return {};
  }
}

// The total class counts only when no criterion has a value; it never overrides one. With 3 for
// Dichtheit and 0 as the total, the result is 3.
std::optional<int> massgebendeKlasse(const KriteriumKlassen& dichtheit, const KriteriumKlassen& standsicherheit,
                                     const KriteriumKlassen& betriebssicherheit, std::optional<int> gesamt) {
  std::optional<int> schwerste;
  for (const auto* k : {&dichtheit, &standsicherheit, &betriebssicherheit}) {
    // The manual class wins even when an automatic one is worse: manual 4 with final 1 gives 4.
    // Only afterwards are the criteria compared, so 4, 2 and 3 give 2.
    const auto wert = k->manuell ? k->manuell : k->endgueltig ? k->endgueltig : k->vorlaeufig;
    // This tests whether a value is present, not whether it is nonzero, so class 0, the most
    // severe, takes part in the comparison.
    if (wert && (!schwerste || *wert < *schwerste)) schwerste = wert;
  }
  return schwerste ? schwerste : gesamt;
}

}  // namespace vl::imp
