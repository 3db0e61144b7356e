// zugang.hpp – Zugangsregel der HTTP-Dienste auf 127.0.0.1: Schlüssel als erster Pfadteil, genauer Host.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "ergebnis.hpp"
#include "http_dienst.hpp"
#include "lesedienst.hpp"

namespace vl {

// 128 Bit aus dem Zufallsgenerator des Systems als 32 Hexziffern.
Ergebnis<std::string> zufallsSchluessel();

// Auf 127.0.0.1 erreicht jedes Programm und jede Webseite der Maschine den Port. Der Schlüssel hält
// sie fern, die Host-Prüfung Umleitungen über fremde Namen (DNS-Rebinding). Bedient wird nur
// http://127.0.0.1:PORT/SCHLUESSEL/…; alles andere ist 404 „Unbekannte Adresse“.
class Zugang {
 public:
  explicit Zugang(std::string schluessel) : schluessel_(std::move(schluessel)) {}

  // Erst nach dem Start des HTTP-Dienstes bekannt; bis dahin wird alles abgewiesen.
  void portSetzen(std::uint16_t port) { port_.store(port); }

  // Startet den HTTP-Dienst (Port 0: das System wählt), trägt den Port ein und gibt nur
  // durchgelassene Anfragen, ohne den Schlüssel, an `innen`. Der Zugang muss den Dienst überleben.
  Ergebnis<std::unique_ptr<HttpDienst>> starten(std::uint16_t port, HttpDienst::Behandler innen,
                                                HttpGrenzen grenzen = {});

  // „http://127.0.0.1:PORT“ und die Basisadresse mit Schlüssel und abschließendem „/“.
  std::string herkunft() const;
  std::string basis() const;

  // Die Anfrage mit dem Pfad nach dem Schlüssel (leer oder mit „/“ beginnend); nichts, wenn sie
  // abgewiesen wird.
  std::optional<Anfrage> durchlassen(const Anfrage& anfrage) const;

 private:
  const std::string schluessel_;
  std::atomic<std::uint16_t> port_{0};
};

// Antwort auf eine abgewiesene Anfrage.
Antwort abgewiesen();

}  // namespace vl
