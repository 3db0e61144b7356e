// loopback_zugang.hpp – der Lesedienst über HTTP auf 127.0.0.1, nur mit Schlüssel und passendem Host.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "http_dienst.hpp"
#include "lesedienst.hpp"

namespace vl::shell {

// Der Medienspieler von WebKitGTK liest keine eigenen Schemata; deshalb erreicht die Seite den
// Lesedienst unter http://127.0.0.1:PORT/SCHLUESSEL/. Der Schlüssel hält andere Programme und
// Webseiten derselben Maschine fern, die Host-Prüfung Umleitungen über fremde Namen (DNS-Rebinding).
class LoopbackZugang {
 public:
  LoopbackZugang(const Lesedienst& lesedienst, std::string schluessel)
      : lesedienst_(lesedienst), schluessel_(std::move(schluessel)) {}

  // Erst nach dem Start des HTTP-Dienstes bekannt; bis dahin wird alles abgewiesen.
  void portSetzen(std::uint16_t port) { port_.store(port); }

  // Startet den HTTP-Dienst für diesen Zugang (Port vom System) und trägt den Port ein; der
  // Dienst sendet Einträge stückweise. Der Zugang muss den Dienst überleben.
  Ergebnis<std::unique_ptr<HttpDienst>> starten();

  // Basisadresse für die Seite, mit abschließendem „/“.
  std::string basis() const;
  std::string herkunft() const;

  // Wie Lesedienst::beschreiben: Einträge als Ausschnitt, den der HTTP-Dienst stückweise sendet.
  Antwort beschreiben(const Anfrage& anfrage) const;
  // Dieselbe Antwort ganz im Speicher.
  Antwort beantworten(const Anfrage& anfrage) const;

 private:
  // Der Lesedienst bekommt die Anfrage ohne den Schlüssel; nichts, wenn sie abgewiesen wird.
  std::optional<Anfrage> durchlassen(const Anfrage& anfrage) const;

  const Lesedienst& lesedienst_;
  const std::string schluessel_;
  std::atomic<std::uint16_t> port_{0};
};

}  // namespace vl::shell
