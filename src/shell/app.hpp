// app.hpp – die Anwendung: Lesedienst, Loopback-Dienst, Seite, Befehle und das Hauptfenster.
#pragma once

#include <atomic>
#include <functional>
#include <memory>

#include "austausch_befehl.hpp"
#include "austausch_wahl.hpp"
#include "befehle.hpp"
#include "ergebnis.hpp"
#include "http_dienst.hpp"
#include "kontext.hpp"
#include "lesedienst.hpp"
#include "loopback_zugang.hpp"
#include "plattform.hpp"

namespace vl::shell {

class App {
 public:
  // Startet den Loopback-Dienst, erstellt das Fenster „main“ und führt den Einrichtungsschritt aus.
  static Ergebnis<std::unique_ptr<App>> bauen(Kontext kontext);

  // Die Hauptschleife, bis das Fenster geschlossen wird.
  void ausfuehren() { fenster_->ausfuehren(); }

 private:
  explicit App(Kontext kontext);
  FensterAufbau fensterAufbau();
  void einrichten();
  Ergebnis<std::string> austauschAnDenPlatz(const std::vector<std::string>& pfade, const ImportZeile& zeile);
  Ergebnis<std::string> dateiAnDenPlatz(const std::string& pfad, const ImportZeile& zeile);
  static ImportZeile mitStderr(const ImportZeile& zeile);
  Ergebnis<std::string> anDenPlatz(Ergebnis<std::shared_ptr<Verzeichnis>> verzeichnis, const std::vector<std::string>& pfade);

  Kontext kontext_;
  Projektplatz platz_;
  Lesedienst lesedienst_;
  LoopbackZugang zugang_;
  AustauschWahl wahl_;
  std::atomic<unsigned> importNr_ = 0;
  Befehle befehle_;
  std::unique_ptr<HttpDienst> http_;
  std::unique_ptr<Fenster> fenster_;
};

}  // namespace vl::shell
