// projektplatz.hpp – das eine geöffnete Projekt des Prozesses und seine Startquelle.
#pragma once

#include <functional>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "ergebnis.hpp"
#include "index_dokument.hpp"
#include "verzeichnis.hpp"

namespace vl {

// Ein Projekt ist seine Kennung (der Text des Startarguments) und sein
// Ausgang: ein Verzeichnis oder die Meldung, mit der das Öffnen scheiterte.
struct Projekt {
  std::string kennung;
  Ergebnis<std::shared_ptr<const Verzeichnis>> ausgang;
  IndexVorrat index;  // das Indexdokument des Verzeichnisses, einmal gebaut
};

// Befehlszeilenargumente nach dem Programmnamen als Text (ungültige Zeichen → U+FFFD).
std::vector<std::string> argumenteAlsText(int argc, const char* const* argv);

// Das erste Argument, das nicht mit „-“ beginnt; ohne ein solches kein Projekt.
std::optional<std::string> gewuenschteQuelle(const std::vector<std::string>& argumente);

// Öffnet eine Kennung: „velorin:“ am Anfang ist ein Ordovan-Link, sonst ein Pfad.
Ergebnis<std::shared_ptr<Verzeichnis>> quelleOeffnen(const std::string& kennung);

class Projektplatz {
 public:
  using Oeffner = std::function<Ergebnis<std::shared_ptr<Verzeichnis>>(const std::string&)>;
  explicit Projektplatz(Oeffner oeffner = quelleOeffnen) : oeffner_(std::move(oeffner)) {}

  // Das aktuelle Projekt für diese Argumente. Geöffnet wird außerhalb der Sperre:
  // ein langsames Öffnen (Link, hängende Datei) hält keine Anfrage für das schon
  // geöffnete Projekt auf. Gleichzeitige Anfragen nach derselben Kennung warten
  // auf dasselbe Öffnen und teilen seinen Ausgang. Ein ersetztes Projekt lebt,
  // bis die letzte Anfrage es loslässt.
  std::shared_ptr<const Projekt> aktuell(const std::vector<std::string>& argumente);

  // Ein schon geöffnetes Projekt (in der Seite gewählte Austauschdateien) gilt fortan statt des
  // Startarguments; ein Öffnen, das noch läuft, ersetzt es nicht mehr.
  void einsetzen(std::shared_ptr<const Projekt> projekt);

 private:
  Oeffner oeffner_;
  std::mutex sperre_;
  std::shared_ptr<const Projekt> projekt_;
  bool eingesetzt_ = false;
  // Laufende Öffnungen nach Kennung; wer dieselbe Kennung will, wartet auf ihren Ausgang.
  std::map<std::string, std::shared_future<std::shared_ptr<const Projekt>>> laufend_;
};

}  // namespace vl
