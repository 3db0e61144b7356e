// loopback_zugang.hpp – der Lesedienst über HTTP auf 127.0.0.1, nur mit Schlüssel und passendem Host.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "http_dienst.hpp"
#include "lesedienst.hpp"
#include "zugang.hpp"

namespace vl::shell {

// Der Medienspieler von WebKitGTK liest keine eigenen Schemata; deshalb erreicht die Seite den
// Lesedienst unter http://127.0.0.1:PORT/SCHLUESSEL/, nach derselben Zugangsregel wie vl-serve.
// Die Seite liegt unter einer anderen Herkunft (`seitenHerkunft`); nur ihr gibt der Dienst seine
// Antworten frei.
class LoopbackZugang {
 public:
  LoopbackZugang(const Lesedienst& lesedienst, std::string schluessel, std::string seitenHerkunft)
      : lesedienst_(lesedienst), zugang_(std::move(schluessel)), seitenHerkunft_(std::move(seitenHerkunft)) {}

  // Erst nach dem Start des HTTP-Dienstes bekannt; bis dahin wird alles abgewiesen.
  void portSetzen(std::uint16_t port) { zugang_.portSetzen(port); }

  // Startet den HTTP-Dienst für diesen Zugang (Port vom System) und trägt den Port ein; der
  // Dienst sendet Einträge stückweise. Der Zugang muss den Dienst überleben.
  Ergebnis<std::unique_ptr<HttpDienst>> starten();

  // Basisadresse für die Seite, mit abschließendem „/“.
  std::string basis() const { return zugang_.basis(); }
  std::string herkunft() const { return zugang_.herkunft(); }

  // Wie Lesedienst::beschreiben: Einträge als Ausschnitt, den der HTTP-Dienst stückweise sendet.
  Antwort beschreiben(const Anfrage& anfrage) const;
  // Dieselbe Antwort ganz im Speicher.
  Antwort beantworten(const Anfrage& anfrage) const;

 private:
  const Lesedienst& lesedienst_;
  Zugang zugang_;
  const std::string seitenHerkunft_;
};

}  // namespace vl::shell
