// loopback_zugang.cpp – Schlüssel und Host prüfen, dann an den Lesedienst.
#include "loopback_zugang.hpp"

#include <sodium.h>

namespace vl::shell {

// Passes a request to the read service only if a port is set, the Host header names it and the
// path starts with the key; otherwise the reply is a 404. starten hands beschreiben to the HTTP
// service and then stores the assigned port, which durchlassen and the address builders load
// atomically.
std::string LoopbackZugang::herkunft() const { return "http://127.0.0.1:" + std::to_string(port_.load()); }

std::string LoopbackZugang::basis() const { return herkunft() + "/" + schluessel_ + "/"; }

Ergebnis<std::unique_ptr<HttpDienst>> LoopbackZugang::starten() {
  auto dienst = HttpDienst::starten(0, [this](const Anfrage& a) { return beschreiben(a); });
  if (dienst) portSetzen((*dienst)->port());
  return dienst;
}

std::optional<Anfrage> LoopbackZugang::durchlassen(const Anfrage& anfrage) const {
  if (port_.load() == 0) return std::nullopt;

  const std::string* host = anfrage.kopf("Host");
  if (!host || *host != "127.0.0.1:" + std::to_string(port_.load())) return std::nullopt;

  // "/" SCHLUESSEL, dann "/" oder Ende; verglichen in konstanter Zeit.
  const std::string_view pfad = anfrage.pfad;
  const std::size_t n = schluessel_.size();
  // For a 32-character key the path needs at least 33 characters, so the comparison below stays
  // within it.
  if (pfad.size() < n + 1 || pfad[0] != '/') return std::nullopt;
  if (sodium_memcmp(pfad.data() + 1, schluessel_.data(), n) != 0) return std::nullopt;
  if (pfad.size() > n + 1 && pfad[n + 1] != '/') return std::nullopt;

  Anfrage weiter = anfrage;
  // With key K, "/K/a/b" is passed on as "/a/b", and a bare "/K" as an empty path.
  weiter.pfad = std::string(pfad.substr(n + 1));
  return weiter;
}

Antwort LoopbackZugang::beschreiben(const Anfrage& anfrage) const {
  const auto weiter = durchlassen(anfrage);
  return weiter ? lesedienst_.beschreiben(*weiter) : fehlerAntwort(404, "Unbekannte Adresse");
}

Antwort LoopbackZugang::beantworten(const Anfrage& anfrage) const {
  const auto weiter = durchlassen(anfrage);
  return weiter ? lesedienst_.beantworten(*weiter) : fehlerAntwort(404, "Unbekannte Adresse");
}

}  // namespace vl::shell
