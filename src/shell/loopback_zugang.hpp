// loopback_zugang.hpp – der Lesedienst über HTTP auf 127.0.0.1, nur mit Schlüssel und passendem Host.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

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

  // Basisadresse für die Seite, mit abschließendem „/“.
  std::string basis() const;
  std::string herkunft() const;

  Antwort beantworten(const Anfrage& anfrage) const;

 private:
  const Lesedienst& lesedienst_;
  const std::string schluessel_;
  std::atomic<std::uint16_t> port_{0};
};

}  // namespace vl::shell
