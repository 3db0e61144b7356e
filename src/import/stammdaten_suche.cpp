// stammdaten_suche.cpp – welche Objekte eine Austauschdatei mit Lage beschreibt und welche sie nur inspiziert.
#include "stammdaten_suche.hpp"

#include <algorithm>
#include <set>

#include "isybau_sammlung.hpp"
#include "xml_strom.hpp"

namespace vl::imp {

namespace fs = std::filesystem;

namespace {

// A name can be in both sets; repeated mentions in a file count once.
struct Objekte {
  std::set<std::string> stamm, inspiziert;
};

// Liest nur Namen: ISYBAU-Anlagen sind Stammdaten, inspizierte Anlagen Zustandsdaten; in DWA-M 150
// sind Knoten Stammdaten, Haltungen mit Geometrie auch, Haltungen und Knoten mit Inspektionen Zustandsdaten.
Objekte objekteLesen(const fs::path& datei) {
  // Any root is accepted here, so callers check austauschFormat first. The result of the reading
  // is ignored: a broken file yields the names found up to the error.
  Objekte o;
  (void)xmlStromLesen(
      datei, [](const XmlWurzel&) -> Ergebnis<void> { return {}; },
      {"AbwassertechnischeAnlage", "InspizierteAbwassertechnischeAnlage", "KG", "HG"},
      [&](const XmlElement& e) -> Ergebnis<void> {
        const auto n = e.name();
        if (n == "AbwassertechnischeAnlage") o.stamm.insert(e.text("Objektbezeichnung"));
        else if (n == "InspizierteAbwassertechnischeAnlage") o.inspiziert.insert(e.text("Objektbezeichnung"));
        else if (n == "KG") {
          o.stamm.insert(e.text("KG001"));
          if (e.kind("KI")) o.inspiziert.insert(e.text("KG001"));
        } else {
          // A pipe without geometry does not count as master data, so it remains missing if it is
          // inspected.
          if (e.kind("GO")) o.stamm.insert(e.text("HG001"));
          if (e.kind("HI")) o.inspiziert.insert(e.text("HG001"));
        }
        return {};
      });
  return o;
}

}  // namespace

// Collects the names that are inspected but not described, then asks the neighbouring files for
// them. With A, B, C inspected and A described, a neighbour describing B and D is returned with
// the count 1. Subfolders are not searched.
std::vector<Stammdatei> stammdatenImOrdner(const fs::path& zustandsdatei) {
  std::vector<Stammdatei> gefunden;
  if (!austauschFormat(zustandsdatei)) return gefunden;
  const Objekte eigen = objekteLesen(zustandsdatei);
  std::set<std::string> fehlen;
  for (const auto& n : eigen.inspiziert)
    if (!eigen.stamm.contains(n)) fehlen.insert(n);
  if (fehlen.empty()) return gefunden;
  std::vector<fs::path> andere;
  std::error_code ec;
  for (fs::directory_iterator it(zustandsdatei.parent_path(), ec); !ec && it != fs::directory_iterator(); it.increment(ec)) {
    std::error_code egal;
    const std::string name = it->path().filename().string();
    // Compares the files themselves, not their paths, so the starting file is also skipped when
    // reached through a link.
    if (name.starts_with(".") || !it->is_regular_file(egal) || fs::equivalent(it->path(), zustandsdatei, egal)) continue;
    andere.push_back(it->path());
  }
  // Directory order is unspecified; sorting keeps the result the same from run to run.
  std::sort(andere.begin(), andere.end());
  for (const auto& d : andere) {
    // Stops early in the file, so unrelated neighbours are not read in full.
    if (!austauschFormat(d)) continue;
    const Objekte o = objekteLesen(d);
    const auto genannt = static_cast<std::size_t>(
        std::count_if(fehlen.begin(), fehlen.end(), [&](const std::string& n) { return o.stamm.contains(n); }));
    if (genannt > 0) gefunden.push_back({d, genannt});
  }
  return gefunden;
}

}  // namespace vl::imp
