// http_dienst.hpp – HTTP-Server auf 127.0.0.1, der jede Anfrage an eine Funktion gibt.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>

#include "ergebnis.hpp"
#include "lesedienst.hpp"

struct MHD_Daemon;

namespace vl {

class KopfWaechter;

// Grenzen gegen Verbindungen, die ihren Kopf nie fertig senden.
struct HttpGrenzen {
  // Zeit für den ganzen Kopf einer Anfrage, ab Beginn der Verbindung oder Ende der vorigen Antwort;
  // wer Byte um Byte tröpfelt, verlängert sie nicht. Danach wird die Verbindung geschlossen.
  std::chrono::milliseconds kopfFrist{15000};
  // So viele Verbindungen warten höchstens zugleich auf ihren Kopf; jede weitere verdrängt die
  // älteste, damit neue Verbindungen immer angenommen werden.
  std::size_t kopfWartendeHoechstens = 256;
};

// Die HTTP-Antwort trägt genau Status, Köpfe und Inhalt der Funktion; nur die
// Transportköpfe (Date, Connection) kommen hinzu. „Content-Length“ der Funktion
// gilt auch für HEAD, wo kein Inhalt gesendet wird. Ein Ausschnitt als Inhalt geht stückweise
// hinaus; scheitert schon sein erstes Stück, wird die Antwort zu 500 mit der Meldung, scheitert
// ein späteres oder endet die Datei vorher, wird die Verbindung geschlossen.
class HttpDienst {
 public:
  using Behandler = std::function<Antwort(const Anfrage&)>;

  // Port 0: das System wählt. Lauscht nur auf der Loopback-Adresse.
  static Ergebnis<std::unique_ptr<HttpDienst>> starten(std::uint16_t port, Behandler behandler,
                                                       HttpGrenzen grenzen = {});
  ~HttpDienst();
  HttpDienst(const HttpDienst&) = delete;
  HttpDienst& operator=(const HttpDienst&) = delete;

  std::uint16_t port() const { return port_; }

 private:
  explicit HttpDienst(Behandler b);
  Behandler behandler_;
  std::unique_ptr<KopfWaechter> waechter_;  // vor dem Daemon angelegt, nach ihm beendet
  MHD_Daemon* daemon_ = nullptr;
  std::uint16_t port_ = 0;

  friend struct HttpDienstZugang;
};

}  // namespace vl
