// dwa_kodes.cpp – die Referenztabellen von DWA-M 150 (Fassung 2010) mit den Einträgen, die der Import nutzt.
#include "dwa_kodes.hpp"

#include <array>

#include "isybau_kodes.hpp"

namespace vl::imp {

namespace {

using Paar = KodePaar;

// The tables stay separate because one key can mean different things in different fields: D is a
// pressure pipe in kKanalarten but drainage water in kNutzungen, and KA occurs both here and in
// kKanalarten. The array size is written out, so a new entry needs a higher count as well. Too
// many entries do not compile, too few leave value-initialised pairs at the end.
constexpr std::array<Paar, 23> kWerkstoffe{{
    {"B", "Beton"},
    {"STZ", "Steinzeug"},
    {"AZ", "Asbestzement"},
    {"BKU", "Beton mit PVC-Innenauskleidung"},
    {"CNS", "Edelstahl"},
    {"SB", "Stahlbeton"},
    {"SM", "Sondermaterial"},
    {"STZV", "Steinzeug wandverstärkt"},
    {"ST", "Stahl"},
    {"STZB", "Steinzeug mit Betonummantelung"},
    {"GFK", "Glasfaserverstärkter Kunststoff"},
    {"GG", "Grauguss"},
    {"GGG", "Duktiles Gusseisen"},
    {"MA", "Mauerwerk"},
    {"MAB", "Mauerwerk mit Betonaufsatz"},
    {"PEHD", "Polyethylen hoher Dichte"},
    {"PP", "Polypropylen"},
    {"PVC", "Polyvinylchlorid"},
    {"PVCB", "Polyvinylchlorid mit Betonummantelung"},
    {"PVCR", "Polyvinylchlorid Ultra-Rib"},
    {"P", "Porosit"},
    {"VBK", "Verbundrohr Beton/Kunststoff"},
    {"KA", "keine Angabe"},
}};

// The keys are text although they look like numbers. dwaHaltungLesen passes HG305 on as it stands,
// without parsing it.
constexpr std::array<Paar, 6> kProfile{{
    {"0", "Kreisprofil"},
    {"1", "Eiprofil"},
    {"2", "Maulprofil"},
    {"3", "Kreisprofil gestreckt"},
    {"4", "Kreisprofil überhöht"},
    {"99", "keine Angabe"},
}};

constexpr std::array<Paar, 16> kKanalarten{{
    {"K", "Freispiegelkanal"},       {"DU", "Düker"},
    {"DO", "Doppelhaltung"},         {"G", "Gewässer"},
    {"GP", "geplanter Kanal"},       {"D", "Druckrohrleitung"},
    {"DS", "Druckrohrleitung im Schutzrohr"}, {"KS", "Freispiegelkanal im Schutzrohr"},
    {"SO", "Sonderkanal"},           {"T", "toter Kanal"},
    {"GV", "Gewässer verrohrt"},     {"KA", "keine Angabe"},
    {"OG", "offener Graben"},        {"QL", "Quellleitung"},
    {"F", "fiktiv"},                 {"DN", "Drainageleitung"},
}};

constexpr std::array<Paar, 6> kNutzungen{{
    {"R", "Regenwasser"},
    {"S", "Schmutzwasser"},
    {"M", "Mischwasser"},
    {"U", "unbekannt"},
    {"E", "Entlastung"},
    {"D", "Drainagewasser"},
}};

constexpr std::array<Paar, 9> kGruende{{
    {"0", "keine Angabe"},
    {"1", "Inspektion nach Selbstüberwachungsverordnung"},
    {"2", "Neubauabnahme"},
    {"3", "Gewährleistung"},
    {"4", "Zustandserfassung"},
    {"5", "Sanierungsabnahme"},
    {"6", "Koordinierung"},
    {"7", "Schachtinspektion"},
    {"8", "Anschlussuntersuchung"},
}};

// Two keys lead to EN 13508-2 with different texts: 1 gives the bare standard, EN13508 adds the
// 2011-08 edition.
constexpr std::array<Paar, 4> kKodiersysteme{{
    {"1", "DIN EN 13508-2"},
    {"EN13508", "DIN EN 13508-2/DWA-M 149-2:2011-08"},
    {"ATVM143", "ATV-M 143"},
    {"EN13508-2014-07", "DIN EN 13508-2/DWA-M 149-2:2014-07"},
}};

constexpr std::array<Paar, 5> kVerfahren{{
    {"0", "TV-Inspektion mit Satellitenkamera"},
    {"1", "TV-Inspektion mit Schiebekamera"},
    {"2", "TV-Inspektion mit selbstfahrender Kamera"},
    {"3", "andere Kameratechnik"},
    {"4", "Schachtkamera"},
}};

// An entry here gives a node kind its name and no more. Whether the node counts as a manhole is
// decided in dwaKnotenLesen, which tests for S, R or an empty field itself.
constexpr std::array<Paar, 4> kKnotenarten{{
    {"S", "Schacht"},
    {"R", "Revisionsschacht"},
    {"A", "Anschlusspunkt"},
    {"B", "Bauwerk"},
}};

}  // namespace

std::string dwaWerkstoff(std::string_view k) {
  // Was Tabelle 105 nicht kennt, kennt vielleicht die Werkstoffliste von ISYBAU (etwa „PVCU“).
  const std::string name = nachschlagen(kWerkstoffe, k);
  // A result equal to the key is taken as a miss, because unknown keys come back unchanged. STZ
  // gives Steinzeug and is returned at once; PVCU comes back as PVCU and is looked up again in the
  // ISYBAU list.
  return name == k ? werkstoffName(k) : name;
}
// The callers in dwa_lesen.cpp test for an empty field before these lookups, so a missing field
// leaves no entry instead of an empty text.
std::string dwaProfil(std::string_view k) { return nachschlagen(kProfile, k); }
std::string dwaKanalart(std::string_view k) { return nachschlagen(kKanalarten, k); }
std::string dwaNutzung(std::string_view k) { return nachschlagen(kNutzungen, k); }
std::string dwaGrund(std::string_view k) { return nachschlagen(kGruende, k); }
std::string dwaKodiersystem(std::string_view k) { return nachschlagen(kKodiersysteme, k); }
std::string dwaVerfahren(std::string_view k) { return nachschlagen(kVerfahren, k); }
std::string dwaKnotenart(std::string_view k) { return nachschlagen(kKnotenarten, k); }

}  // namespace vl::imp
