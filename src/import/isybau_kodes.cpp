// isybau_kodes.cpp – Tabellen der Werkstoffe und Zustandskodes, Regel der Schadensklasse.
#include "isybau_kodes.hpp"

#include <algorithm>
#include <array>
#include <span>
#include <utility>

namespace vl::imp {

namespace {

using Paar = KodePaar;

// Keys must be upper case without outer spaces, because lookups normalise the input and then
// compare exactly. The size is part of the type: a new row needs a higher number. Too many rows do
// not compile, too few leave blank pairs at the end.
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

// Mengen der Kodes: was Quantifizierung 1 und 2 messen.
struct KodeMengen {
  // The three-letter form that hauptkode returns; a longer key would never match.
  std::string_view kode;
  // An empty name2 means that no second quantity is defined for the code, as in all rows but BCA.
  Mengen mengen;
};
constexpr std::array<KodeMengen, 14> kMengen{{
    {"BAA", {"Querschnittsänderung", "%", "", ""}},
    {"BAB", {"Rissbreite", "mm", "", ""}},
    {"BAF", {"Tiefe", "mm", "", ""}},
    {"BAG", {"Einragung", "mm", "", ""}},
    {"BAI", {"Querschnittsverminderung", "%", "", ""}},
    {"BAJ", {"Verschiebung", "mm", "", ""}},
    {"BBA", {"Querschnittsverminderung", "%", "", ""}},
    {"BBB", {"Querschnittsverminderung", "%", "", ""}},
    {"BBC", {"Querschnittsverminderung", "%", "", ""}},
    {"BBD", {"Querschnittsverminderung", "%", "", ""}},
    {"BBE", {"Querschnittsverminderung", "%", "", ""}},
    {"BCA", {"Durchmesser", "mm", "Höhe", "mm"}},
    {"BDD", {"Wasserstand", "%", "", ""}},
    {"BDE", {"Zufluss", "%", "", ""}},
}};

// Read through schachtbereichName, so "c" also finds "Schachtaufbau".
constexpr std::array<Paar, 10> kSchachtbereiche{{
    {"A", "Abdeckung und Rahmen"},
    {"B", "Auflageringe"},
    {"C", "Schachtaufbau"},
    {"D", "Konus"},
    {"E", "Übergangsplatte"},
    {"F", "untere Schachtzone"},
    {"G", "Podest"},
    {"H", "Auftritt"},
    {"I", "Gerinne"},
    {"J", "Sohle"},
}};

// In these rows the first letter stands for the kind of flow and the second for the water. Not
// every combination has a row: "DW" is absent, so kanalartName returns it unchanged.
constexpr std::array<Paar, 11> kKanalarten{{
    {"KR", "Freispiegel, Regenwasser"},
    {"KS", "Freispiegel, Schmutzwasser"},
    {"KM", "Freispiegel, Mischwasser"},
    {"KW", "Freispiegel, Fließgewässer"},
    {"DR", "Druckabfluss, Regenwasser"},
    {"DS", "Druckabfluss, Schmutzwasser"},
    {"DM", "Druckabfluss, Mischwasser"},
    {"GR", "offenes Profil, Regenwasser"},
    {"GS", "offenes Profil, Schmutzwasser"},
    {"GM", "offenes Profil, Mischwasser"},
    {"GW", "offenes Profil, Fließgewässer"},
}};

// The keys are text, not numbers, so "1" and "10" are distinct and "01" finds nothing.
constexpr std::array<Paar, 14> kProfilarten{{
    {"0", "Kreisprofil"},
    {"1", "Eiprofil"},
    {"2", "Maulprofil"},
    {"3", "Rechteckprofil (geschlossen)"},
    {"4", "Kreisprofil (doppelwandig)"},
    {"5", "Rechteckprofil (offen)"},
    {"6", "Eiprofil (anderes Verhältnis)"},
    {"7", "Maulprofil (anderes Verhältnis)"},
    {"8", "Trapezprofil"},
    {"9", "Doppeltrapezprofil"},
    {"10", "U-Profil"},
    {"11", "Bogenprofil"},
    {"12", "Ovalprofil"},
    {"13", "andere Profilart"},
}};

// Der Name zum genauen Schlüssel, leer ohne Eintrag.
std::string_view suchen(std::span<const Paar> tabelle, std::string_view schluessel) {
  // A linear search that needs no sorted table; if a key appeared twice, the first row would win.
  // The returned view points at string literals in the tables and so stays valid after the call.
  const auto it = std::find_if(tabelle.begin(), tabelle.end(), [&](const Paar& p) { return p.first == schluessel; });
  return it == tabelle.end() ? std::string_view() : it->second;
}

// Trims spaces only, not tabs or line breaks, and raises only the letters a to z, independent of
// the locale. Umlauts pass through unchanged. For example, " pvc " becomes "PVC".
std::string grossTrimm(std::string_view s) {
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  std::string g(s);
  for (auto& c : g)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return g;
}

// Die ersten drei Zeichen zählen (Kodes tragen oft Zusätze, etwa „BABBA“ aus Kode und
// Charakterisierungen); die Schadenskodes am Schacht „DA…“/„DB…“ entsprechen den Rohrkodes „BA…“/„BB…“.
std::string hauptkode(std::string_view kode) {
  // Normalising comes first, so leading spaces do not use up the three characters. "dabba" becomes
  // "DAB" and then "BAB", while "DCA" keeps its D because only DA and DB are mapped. Shorter input
  // is returned as it is, and empty input stays empty.
  std::string k = grossTrimm(kode).substr(0, 3);
  if (k.size() == 3 && k[0] == 'D' && (k[1] == 'A' || k[1] == 'B')) k[0] = 'B';
  return k;
}

}  // namespace

std::string nachschlagen(std::span<const KodePaar> tabelle, std::string_view kuerzel) {
  // The normalised form is used for the search alone. An unknown " xy " comes back with its spaces
  // and lower case, unlike in werkstoffName.
  const auto name = suchen(tabelle, grossTrimm(kuerzel));
  return std::string(name.empty() ? kuerzel : name);
}

std::string werkstoffName(std::string_view kuerzel) {
  // Here an unknown abbreviation is returned in its normalised form, so " xy " gives "XY". That
  // way differently typed spellings of one unknown material end up the same.
  const std::string k = grossTrimm(kuerzel);
  const auto name = suchen(kWerkstoffe, k);
  return name.empty() ? k : std::string(name);
}

// The temporary string from hauptkode serves only as the key; the result points into kKodes, so
// returning a view is valid.
std::string_view kodeBedeutung(std::string_view kode) { return suchen(kKodes, hauptkode(kode)); }

Mengen kodeMengen(std::string_view kode) {
  // Uses the same shortening as kodeBedeutung, so "BCAAA" and "BCA" both give diameter and height
  // in mm.
  const std::string k = hauptkode(kode);
  for (const auto& m : kMengen)
    if (m.kode == k) return m.mengen;
  // All four views are empty, which callers can test to see that the code defines no quantity.
  return {};
}

std::string schachtbereichName(std::string_view kuerzel) { return nachschlagen(kSchachtbereiche, kuerzel); }
std::string kanalartName(std::string_view kuerzel) { return nachschlagen(kKanalarten, kuerzel); }
std::string profilartName(std::string_view kuerzel) { return nachschlagen(kProfilarten, kuerzel); }

std::string schadensklasse(std::optional<int> zustandsklasse) {
  if (!zustandsklasse) return {};
  // Negative numbers and values above 4 fall to the default and give an empty class, the same
  // result as a missing value.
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

std::optional<int> massgebendeKlasse(const KriteriumKlassen& dichtheit, const KriteriumKlassen& standsicherheit,
                                     const KriteriumKlassen& betriebssicherheit, std::optional<int> gesamt) {
  std::optional<int> schwerste;
  // Takes one value per criterion and keeps the smallest. With a manual 3 and a final 1 for
  // dichtheit, the manual 3 counts although it is milder. If standsicherheit has only a
  // provisional 2 and betriebssicherheit nothing, the result is 2.
  for (const auto* k : {&dichtheit, &standsicherheit, &betriebssicherheit}) {
    const auto wert = k->manuell ? k->manuell : k->endgueltig ? k->endgueltig : k->vorlaeufig;
    // Criteria without a value are skipped and do not count as 0, which would be the most severe
    // class.
    if (wert && (!schwerste || *wert < *schwerste)) schwerste = wert;
  }
  // gesamt is used only when no criterion has a value; a more severe gesamt does not override a
  // class found above. If gesamt is empty too, the result is empty.
  return schwerste ? schwerste : gesamt;
}

}  // namespace vl::imp
