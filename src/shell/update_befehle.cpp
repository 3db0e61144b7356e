// update_befehle.cpp – Update suchen, laden, prüfen, installieren und neu starten; Stand des Downloads.
#include "update_befehle.hpp"

#include <memory>

#include "befehle.hpp"
#include "plattform.hpp"
#include "utf8.hpp"

namespace vl::shell {

namespace {

// Nur Werte, die gültiger Text sind, zählen.
std::optional<std::string> textVariable(const UpdateDienste& d, const char* name) {
  auto wert = d.umgebung(name);
  // A value that cleaning would change counts as not set, so malformed bytes never reach the
  // endpoint parser or an error text.
  if (!wert || utf8Bereinigt(*wert) != *wert) return std::nullopt;
  return wert;
}

// Builds the answer of a successful check. All four keys are present each time: missing notes, a
// missing date and a date that `updateDatum` cannot convert become null, so a reader need not test
// for absent keys.
nlohmann::json beschreibung(const UpdateFund& f) {
  const auto& e = f.eintrag;
  const auto datum = e.veroeffentlicht ? updateDatum(*e.veroeffentlicht) : std::nullopt;
  return {{"version", e.version},
          {"aktuell", f.aktuell},
          {"notizen", e.notizen ? nlohmann::json(*e.notizen) : nlohmann::json(nullptr)},
          {"datum", datum ? nlohmann::json(*datum) : nlohmann::json(nullptr)}};
}

void pruefen(const UpdateDienste& d, BefehlsAntworter antwort) {
  // Works on a copy, so an endpoint from the environment holds for this one check and the shared
  // services stay as they were set up.
  UpdateEinstellungen e = d.einstellungen;
  if (const auto url = textVariable(d, "VL_UPDATE_URL")) {
    // Three outcomes: no value keeps the configured endpoints, an error is answered at once
    // without background work, and an address replaces the whole endpoint list. HTTP is allowed
    // only in that last case.
    if (auto lokal = lokalerUpdateEndpunkt(*url)) {
      if (!*lokal) return antwort(fehler(lokal->error()));
      e.endpunkte = {**lokal};
      e.httpErlaubt = true;
    }
  }
  // The job runs after this function has returned, so it captures values instead of the reference
  // `d`. `platz` stays a plain pointer and must outlive the job.
  d.hintergrund(mitFehlerAntwort(antwort, [e = std::move(e), platz = d.platz, ersetzbar = d.ersetzbar, antwort] {
    // Im Hintergrund: die Frage an die Paketverwaltung startet ein Programm.
    if (ersetzbar && !ersetzbar()) {
      // Clears an update found earlier; otherwise installing could still pick it up although this
      // check offers nothing.
      platz->ablegen(std::nullopt);
      return antwort(std::string("null"));
    }
    auto fund = updateSuchen(e);
    if (!fund) return antwort(fehler(fund.error()));  // der Platz behält, was er hatte
    // The JSON has to be built before the next line moves the find away. "Nothing newer" is not an
    // error: it answers null and empties the slot.
    const std::string json = *fund ? beschreibung(**fund).dump() : "null";
    // Stored before the answer goes out, so an install command sent in reaction to it finds the
    // update.
    platz->ablegen(std::move(*fund));
    antwort(json);
  }));
}

// Lädt in die Teildatei, prüft und setzt ein. Die Teildatei ist gelöscht, bevor die Antwort geht,
// wenn nichts eingesetzt wurde: ein Fehler lässt neben dem Programm nichts zurück.
Ergebnis<std::string> ladenUndEinsetzen(const UpdateDienste& d, const UpdateFund& fund, bool nurLaden) {
  auto teil = d.teilAnlegen();
  if (!teil) return fehler(meldung::kNichtInstalliert + teil.error());
  UpdatePlatz* platz = d.platz;
  auto geladen = updateLaden(
      d.einstellungen, fund,
      [platz](std::uint64_t stueck, std::optional<std::uint64_t> gesamt) {
        // `vl_update_stand` reads these counters while the download runs. Without a known size
        // `gesamt` keeps the 0 set by `installieren`.
        platz->geladen += stueck;
        if (gesamt) platz->gesamt = *gesamt;
      },
      **teil);
  if (!geladen) return fehler(meldung::kNichtGeladen + geladen.error());
  // A download-only run ends before `einsetzen`, and leaving the function releases the part file.
  if (nurLaden) return nlohmann::json{{"geladen", *geladen}, {"geprueft", true}, {"installiert", false}}.dump();
  if (auto ok = (*teil)->einsetzen(); !ok) return fehler(meldung::kNichtInstalliert + ok.error());
  auto neu = d.neuStarten();  // kehrt nur zurück, wenn der Neustart scheitert
  // Getting here means the restart failed, even if `neuStarten` returned without an error; that
  // case gets its own text.
  return fehler(meldung::kNichtInstalliert + (neu ? std::string("Neustart fehlgeschlagen") : neu.error()));
}

void installieren(const UpdateDienste& d, BefehlsAntworter antwort) {
  // Depends on an earlier `pruefen` having stored a find; without one the command answers at once
  // and starts no job.
  auto fund = d.platz->nehmen();
  if (!fund) return antwort(fehler(meldung::kKeinUpdateBereit));
  // Reset before the job is queued, so a progress query never shows the sums of a previous
  // download.
  d.platz->geladen = 0;
  d.platz->gesamt = 0;
  // Presence decides, not content: a value of "0" also selects the download-only run.
  const bool nurLaden = textVariable(d, "VL_UPDATE_NUR_LADEN").has_value();
  // Copies the services into the job, which may outlast the caller's reference.
  d.hintergrund(mitFehlerAntwort(antwort, [d, fund = std::move(*fund), nurLaden, antwort] {
    antwort(ladenUndEinsetzen(d, fund, nurLaden));
  }));
}

}  // namespace

UpdateDienste updateDiensteDesProzesses(UpdateEinstellungen einstellungen,
                                        std::function<void(std::function<void()>)> hintergrund) {
  // Der Pfad wird jetzt bestimmt: nach dem Ersetzen zeigt /proc/self/exe auf die gelöschte alte Datei.
  auto pfad = std::make_shared<const Ergebnis<std::string>>(programmPfad());
  // Path and arguments are read once and shared by the closures below. A failure is kept in the
  // result and reported only when a service needs the value.
  auto argumente = std::make_shared<const Ergebnis<std::vector<std::string>>>(programmArgumente());
  UpdateDienste d;
  d.einstellungen = std::move(einstellungen);
  d.platz = &prozessUpdatePlatz();
  d.hintergrund = std::move(hintergrund);
  d.umgebung = &umgebungLesen;
  d.teilAnlegen = [pfad]() -> Ergebnis<std::unique_ptr<ProgrammTeil>> {
    if (!*pfad) return fehler(pfad->error());
    return programmTeilAnlegen(**pfad);
  };
  // An unknown program path counts as not replaceable, so the check offers no update that could
  // not be installed.
  d.ersetzbar = [pfad] { return *pfad && programmErsetzbar(**pfad); };
  d.neuStarten = [pfad, argumente]() -> Ergebnis<void> {
    if (!*pfad) return fehler(pfad->error());
    if (!*argumente) return fehler(argumente->error());
    return programmNeuStarten(**pfad, **argumente);
  };
  return d;
}

std::vector<Befehl> updateBefehle(UpdateDienste dienste) {
  // The three handlers share one immutable set of services, which lives as long as any of them.
  auto d = std::make_shared<const UpdateDienste>(std::move(dienste));
  return {
      {"vl_update_stand",
       [d](const nlohmann::json&, BefehlsAntworter antwort) {
         // Answers directly from the two atomics. They are loaded one after the other, so during a
         // download the pair may come from slightly different moments.
         antwort(nlohmann::json{{"geladen", d->platz->geladen.load()}, {"gesamt", d->platz->gesamt.load()}}.dump());
       }},
      {"vl_update_pruefen", [d](const nlohmann::json&, BefehlsAntworter antwort) { pruefen(*d, std::move(antwort)); }},
      {"vl_update_installieren",
       [d](const nlohmann::json&, BefehlsAntworter antwort) { installieren(*d, std::move(antwort)); }},
  };
}

}  // namespace vl::shell
