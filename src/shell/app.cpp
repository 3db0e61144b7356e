// app.cpp – setzt die Shell zusammen; nur Übersetzung zwischen Plattform und Kern, keine Ansichtslogik.
#include "app.hpp"

#include <nlohmann/json.hpp>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <system_error>
#include <thread>

#include "austausch_befehl.hpp"
#include "dokument_befehl.hpp"
#include "isybau_import.hpp"
#include "isybau_oeffnen.hpp"
#include "start_argument.hpp"
#include "update_befehle.hpp"
#include "seite.hpp"
#include "skript_hashes.hpp"

namespace vl::shell {

App::App(Kontext kontext)
    : kontext_(std::move(kontext)),
      // Austauschdateien (ISYBAU, DWA-M 150) öffnet der Platz über den Cache; die Zeilen des Umwandelns gehen auf stderr.
      platz_(mitRohemStartPfad(kontext_.argumente, kontext_.rohStartPfad,
                               imp::oeffnerMitImport([](const std::string& zeile) { std::fprintf(stderr, "%s\n", zeile.c_str()); }))),
      lesedienst_(platz_, kontext_.argumente),
      zugang_(lesedienst_, kontext_.zugangsSchluessel, seitenUrsprung(kontext_.konfiguration)),
      befehle_(befehlsTabelle(
          DokumentDienste{&speicherDialogZeigen, &imHintergrund,
                          [this] { return platz_.aktuell(kontext_.argumente); }, &umgebungLesen},
          updateDiensteDesProzesses(updateEinstellungen(kontext_.konfiguration), &imHintergrund))) {
  for (auto& b : austauschBefehle({&wahl_, &imHintergrund,
                                   [this](const std::vector<std::string>& pfade, const ImportZeile& zeile) {
                                     return austauschAnDenPlatz(pfade, zeile);
                                   },
                                   [](const std::string& pfad) { return imp::istAustauschDatei(pfad); },
                                   [this](const std::string& pfad, const ImportZeile& zeile) {
                                     return dateiAnDenPlatz(pfad, zeile);
                                   }}))
    befehle_.hinzufuegen(std::move(b));
}

// In der Seite gewählte oder abgelegte Austauschdateien: derselbe Import über den Cache wie beim Startargument.
Ergebnis<std::string> App::austauschAnDenPlatz(const std::vector<std::string>& pfade, const ImportZeile& zeile) {
  return anDenPlatz(imp::austauschOeffnen(std::vector<std::filesystem::path>(pfade.begin(), pfade.end()),
                                          mitStderr(zeile)),
                    pfade);
}

// Eine andere abgelegte Datei öffnet wie ein Startargument: eine Projektdatei, sonst die Meldung des Öffners.
Ergebnis<std::string> App::dateiAnDenPlatz(const std::string& pfad, const ImportZeile& zeile) {
  return anDenPlatz(imp::oeffnerMitImport(mitStderr(zeile))(pfad), {pfad});
}

// Die Zeilen eines Imports auch auf stderr, für den, der das Programm aus dem Terminal startet.
ImportZeile App::mitStderr(const ImportZeile& zeile) {
  return [zeile](const std::string& z) {
    std::fprintf(stderr, "%s\n", z.c_str());
    zeile(z);
  };
}

// Das Ergebnis ersetzt das Projekt am Platz, und das Fenster trägt seinen Namen.
Ergebnis<std::string> App::anDenPlatz(Ergebnis<std::shared_ptr<Verzeichnis>> verzeichnis,
                                      const std::vector<std::string>& pfade) {
  if (!verzeichnis) {
    std::fprintf(stderr, "%s: %s\n", kontext_.konfiguration.produkt.c_str(), verzeichnis.error().c_str());
    return fehler(verzeichnis.error());
  }
  auto projekt = std::make_shared<Projekt>();
  // Eine neue Kennung je Öffnen: die Seite sieht am Index, dass ein anderes Projekt übergeben wurde.
  projekt->kennung = "austausch:" + std::to_string(++importNr_);
  for (const auto& p : pfade) projekt->kennung += ":" + p;
  const std::string name = (*verzeichnis)->name;
  projekt->ausgang = std::shared_ptr<const Verzeichnis>(std::move(*verzeichnis));
  platz_.einsetzen(std::move(projekt));
  const std::string titel = name + " – " + kontext_.konfiguration.produkt;
  aufHauptschleife([this, titel] { fenster_->titelSetzen(titel); });
  return name;
}

Ergebnis<std::unique_ptr<App>> App::bauen(Kontext kontext) {
  std::unique_ptr<App> app(new App(std::move(kontext)));
  const Konfiguration& k = app->kontext_.konfiguration;
  if (auto ok = plattformStarten(k.paket, k.produkt); !ok) return fehler(ok.error());

  auto http = app->zugang_.starten();
  if (!http) return fehler(http.error());
  app->http_ = std::move(*http);

  auto fenster = fensterErstellen(app->fensterAufbau());
  if (!fenster) return fehler(fenster.error());
  app->fenster_ = std::move(*fenster);
  app->einrichten();
  return app;
}

FensterAufbau App::fensterAufbau() {
  const Konfiguration& k = kontext_.konfiguration;
  FensterAufbau f;
  f.titel = k.produkt;
  f.breite = k.breite;
  f.hoehe = k.hoehe;
  f.minBreite = k.minBreite;
  f.minHoehe = k.minHoehe;
  f.datenOrdner = k.paket;
  f.startAdresse = k.startSeite;
  f.seitenHerkunft = k.seitenHerkunft;
  f.automation = kontext_.automation;
  f.konsole = kontext_.konsole;

  // Vor der Brücke ein kleines Skript mit den Basisadressen, die erst zur Laufzeit feststehen;
  // so bleibt die Brücke selbst fest und ihr Hash wird beim Bau berechnet.
  const std::string basen = "window.__vlBasen = " + nlohmann::json{{"vl", zugang_.basis()}}.dump() + ";";
  f.startSkripte = {basen, std::string(kontext_.brueckeSkript)};

  SeitenOptionen seite{{skriptHash(basen), kontext_.brueckeHash}, zugang_.herkunft()};
  f.schemata.push_back({k.seitenSchema, [seite](Anfrage a, Antworter antworten) {
                          // Die Seite liegt entpackt-bereit im Speicher: sofort antworten.
                          antworten(seitenAntwort(a, std::string_view(a.pfad).substr(1), seite));
                        }});
  f.schemata.push_back({"vl", [this](Anfrage a, Antworter antworten) {
                          // Jede Anfrage auf eigenem Thread: Öffnen und Lesen dürfen blockieren.
                          try {
                            std::thread([this, a, antworten] {
                              antworten(herkunftFreigeben(lesedienst_.beschreiben(a), seitenUrsprung(kontext_.konfiguration)));
                            }).detach();
                          } catch (const std::system_error&) {
                            antworten(fehlerAntwort(503, "Zu viele gleichzeitige Anfragen"));
                          }
                        }});
  f.befehlsKanal = "vlBefehl";
  f.befehle = [this](std::string nachricht, BefehlsAntworter antworten) {
    befehle_.ausfuehren(nachricht, std::move(antworten));
  };
  f.dateienGegeben = [this](std::vector<std::string> pfade) { wahl_.merken(std::move(pfade)); };
  return f;
}

// Der Einrichtungsschritt: die Übergabe läuft im Hintergrund; niemand wartet auf sie.
void App::einrichten() {
  std::thread([this] {
    // Keine Ausnahme verlässt den Thread; die Seite erfährt den Fehler beim Öffnen über den Lesedienst.
    try {
      const auto projekt = platz_.aktuell(kontext_.argumente);
      if (!projekt) return;
      // Die Seite meldet es ebenso; hier steht es für den, der das Programm aus dem Terminal startet.
      if (!projekt->ausgang) {
        std::fprintf(stderr, "%s: %s\n", kontext_.konfiguration.produkt.c_str(), projekt->ausgang.error().c_str());
        return;
      }
      const std::string titel = (*projekt->ausgang)->name + " – " + kontext_.konfiguration.produkt;
      aufHauptschleife([this, titel] { fenster_->titelSetzen(titel); });
    } catch (...) {
      std::fprintf(stderr, "%s\n", ausnahmeText(std::current_exception()).c_str());
    }
  }).detach();
}

}  // namespace vl::shell
