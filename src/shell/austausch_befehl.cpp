// austausch_befehl.cpp – gewählte Austauschdateien und abgelegte Dateien im Hintergrund öffnen, Zeilen des Fortschritts sammeln.
#include "austausch_befehl.hpp"

#include <filesystem>
#include <memory>
#include <mutex>

namespace vl::shell {

namespace {

// Die Zeilen des letzten Imports; die Seite holt sie ab, während der Befehl noch läuft.
struct ImportStand {
  // Guards zeilen and laeuft, which the background work writes while status queries read them.
  std::mutex sperre;
  std::vector<std::string> zeilen;
  bool laeuft = false;
};

// All or nothing: a single element that is not a string rejects the whole list. An empty array
// passes here and goes on to the path lookup.
Ergebnis<std::vector<std::string>> namenAus(const nlohmann::json& argumente) {
  const auto it = argumente.is_object() ? argumente.find("namen") : argumente.end();
  if (!argumente.is_object() || it == argumente.end() || !it->is_array()) return fehler(meldung::kKeineAustauschdatei);
  std::vector<std::string> namen;
  for (const auto& n : *it) {
    if (!n.is_string()) return fehler(meldung::kKeineAustauschdatei);
    namen.push_back(n.get<std::string>());
  }
  return namen;
}

// Beginnt einen Import oder ein Öffnen: nur eines zur Zeit. `arbeit` läuft im Hintergrund, sammelt ihre Zeilen
// in `stand` und liefert das JSON der Antwort; endet sie, auch mit einer Ausnahme, läuft nichts mehr.
void alleinImHintergrund(const AustauschDienste& d, const std::shared_ptr<ImportStand>& stand, BefehlsAntworter antwort,
                         std::function<Ergebnis<nlohmann::json>(const ImportZeile&)> arbeit) {
  {
    std::lock_guard lock(stand->sperre);
    // Test and set happen under one lock, so two commands arriving together cannot both start. A
    // refused one returns before the clearing below and leaves the running import's lines intact.
    if (stand->laeuft) return antwort(fehler(meldung::kImportLaeuft));
    stand->laeuft = true;
    stand->zeilen.clear();
  }
  // laeuft is reset before the answer goes out, so whoever reacts to the answer by starting the
  // next import is not refused. The lock is already released when antwort runs.
  auto fertig = [stand, antwort](Ergebnis<std::string> e) {
    {
      std::lock_guard lock(stand->sperre);
      stand->laeuft = false;
    }
    antwort(std::move(e));
  };
  // fertig is passed twice, once for exceptions and once for the normal end, so both ways reset
  // laeuft. The captured shared_ptr keeps stand alive after the command itself has returned.
  d.hintergrund(mitFehlerAntwort(fertig, [stand, arbeit = std::move(arbeit), fertig] {
    auto json = arbeit([stand](const std::string& zeile) {
      // Locked per line, not for the whole import, so that status queries get through in between.
      std::lock_guard lock(stand->sperre);
      stand->zeilen.push_back(zeile);
    });
    if (!json) return fertig(fehler(json.error()));
    fertig(json->dump());
  }));
}

// Names are checked and resolved before anything is marked as running; a failure here leaves stand
// untouched. The work outlives this call, so it takes its own copy of the opener and the paths
// instead of the reference d.
void oeffnen(const AustauschDienste& d, const std::shared_ptr<ImportStand>& stand, const nlohmann::json& argumente,
             BefehlsAntworter antwort) {
  auto namen = namenAus(argumente);
  if (!namen) return antwort(fehler(namen.error()));
  auto pfade = d.wahl->pfadeZu(*namen);
  if (!pfade) return antwort(fehler(pfade.error()));
  alleinImHintergrund(d, stand, std::move(antwort),
                      [oeffner = d.oeffnen, pfade = std::move(*pfade)](const ImportZeile& zeile) -> Ergebnis<nlohmann::json> {
                        auto name = oeffner(pfade, zeile);
                        if (!name) return fehler(name.error());
                        return nlohmann::json{{"name", *name}};
                      });
}

// "/x/a.xml" and "/x/b.xml" become „a.xml“, „b.xml“; directories are left out.
std::string namenListe(const std::vector<std::string>& pfade) {
  std::string text;
  for (const auto& p : pfade) text += (text.empty() ? "„" : ", „") + std::filesystem::path(p).filename().string() + "“";
  return text;
}

// Die zuletzt abgelegten Dateien, am Inhalt sortiert: nur Austauschdateien gehen zusammen an den Import,
// sonst öffnet die erste wie ein Startargument; eine Mischung wird abgelehnt.
Ergebnis<nlohmann::json> ablageOeffnen(const AustauschDienste& d, const std::vector<std::string>& pfade,
                                      const ImportZeile& zeile) {
  std::vector<std::string> austausch, andere;
  for (const auto& p : pfade) (d.istAustausch(p) ? austausch : andere).push_back(p);
  if (!austausch.empty() && !andere.empty())
    return fehler(meldung::kMischung + namenListe(andere) + ". Bitte " + namenListe(austausch) +
                  " ohne die anderen Dateien öffnen.");
  // Relies on the caller having ruled out an empty pfade. With several other files only the first
  // is opened, and the rest are passed over without a message.
  auto name = andere.empty() ? d.oeffnen(austausch, zeile) : d.dateiOeffnen(andere.front(), zeile);
  if (!name) return fehler(name.error());
  return nlohmann::json{{"name", *name}, {"art", andere.empty() ? "austausch" : "projekt"}};
}

// Returns the lines from index ab on: with five lines and ab = 3 the last two, and bis = 5 to send
// as the next ab. A missing, negative or non-numeric ab counts as 0.
nlohmann::json standAb(ImportStand& stand, const nlohmann::json& argumente) {
  const auto it = argumente.is_object() ? argumente.find("ab") : argumente.end();
  std::size_t ab = argumente.is_object() && it != argumente.end() && it->is_number_unsigned() ? it->get<std::size_t>() : 0;
  std::lock_guard lock(stand.sperre);
  // A new import clears the lines, so an ab from the previous one can lie past the end: 7 with two
  // lines becomes 2 and gives an empty list.
  ab = std::min(ab, stand.zeilen.size());
  return {{"zeilen", std::vector<std::string>(stand.zeilen.begin() + static_cast<std::ptrdiff_t>(ab), stand.zeilen.end())},
          {"bis", stand.zeilen.size()},
          {"laeuft", stand.laeuft}};
}

}  // namespace

std::vector<Befehl> austauschBefehle(AustauschDienste dienste) {
  auto d = std::make_shared<const AustauschDienste>(std::move(dienste));
  // One state for all three commands: both ways of opening exclude each other, and
  // vl_austausch_stand reports on whichever ran last.
  auto stand = std::make_shared<ImportStand>();
  return {
      {"vl_austausch_oeffnen",
       [d, stand](const nlohmann::json& a, BefehlsAntworter antwort) { oeffnen(*d, stand, a, std::move(antwort)); }},
      {"vl_austausch_stand",
       [stand](const nlohmann::json& a, BefehlsAntworter antwort) { antwort(standAb(*stand, a).dump()); }},
      {"vl_ablage_oeffnen",
       [d, stand](const nlohmann::json&, BefehlsAntworter antwort) {
         auto pfade = d->wahl->alle();
         if (pfade.empty()) return antwort(fehler(meldung::kNichtsAbgelegt));
         // The paths are fixed at the time of the command; capturing d keeps the services alive
         // for ablageOeffnen, which takes them by reference.
         alleinImHintergrund(*d, stand, std::move(antwort), [d, pfade = std::move(pfade)](const ImportZeile& zeile) {
           return ablageOeffnen(*d, pfade, zeile);
         });
       }},
  };
}

}  // namespace vl::shell
