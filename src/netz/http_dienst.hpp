// http_dienst.hpp – HTTP-Server auf 127.0.0.1, der jede Anfrage an eine Funktion gibt.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "ergebnis.hpp"
#include "lesedienst.hpp"

struct MHD_Daemon;

namespace vl {

// Die HTTP-Antwort trägt genau Status, Köpfe und Inhalt der Funktion; nur die
// Transportköpfe (Date, Connection) kommen hinzu. „Content-Length“ der Funktion
// gilt auch für HEAD, wo kein Inhalt gesendet wird. Ein Ausschnitt als Inhalt geht stückweise
// hinaus, aus einer lokalen Datei mit sendfile; scheitert schon sein erstes Stück, wird die
// Antwort zu 500 mit der Meldung, scheitert ein späteres, wird die Verbindung geschlossen.
class HttpDienst {
 public:
  using Behandler = std::function<Antwort(const Anfrage&)>;

  // Port 0: das System wählt. Lauscht nur auf der Loopback-Adresse.
  static Ergebnis<std::unique_ptr<HttpDienst>> starten(std::uint16_t port, Behandler behandler);
  ~HttpDienst();
  HttpDienst(const HttpDienst&) = delete;
  HttpDienst& operator=(const HttpDienst&) = delete;

  std::uint16_t port() const { return port_; }

 private:
  explicit HttpDienst(Behandler b) : behandler_(std::move(b)) {}
  Behandler behandler_;
  MHD_Daemon* daemon_ = nullptr;
  std::uint16_t port_ = 0;

  friend struct HttpDienstZugang;
};

}  // namespace vl
