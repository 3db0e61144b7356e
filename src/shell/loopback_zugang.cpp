// loopback_zugang.cpp – Schlüssel und Host prüfen, dann an den Lesedienst.
#include "loopback_zugang.hpp"

#include <sodium.h>

namespace vl::shell {

std::string LoopbackZugang::herkunft() const { return "http://127.0.0.1:" + std::to_string(port_.load()); }

std::string LoopbackZugang::basis() const { return herkunft() + "/" + schluessel_ + "/"; }

Antwort LoopbackZugang::beantworten(const Anfrage& anfrage) const {
  const auto unbekannt = [] { return fehlerAntwort(404, "Unbekannte Adresse"); };
  if (port_.load() == 0) return unbekannt();

  const std::string* host = anfrage.kopf("Host");
  if (!host || *host != "127.0.0.1:" + std::to_string(port_.load())) return unbekannt();

  // "/" SCHLUESSEL, dann "/" oder Ende; verglichen in konstanter Zeit.
  const std::string_view pfad = anfrage.pfad;
  const std::size_t n = schluessel_.size();
  if (pfad.size() < n + 1 || pfad[0] != '/') return unbekannt();
  if (sodium_memcmp(pfad.data() + 1, schluessel_.data(), n) != 0) return unbekannt();
  if (pfad.size() > n + 1 && pfad[n + 1] != '/') return unbekannt();

  Anfrage weiter = anfrage;
  weiter.pfad = std::string(pfad.substr(n + 1));
  return lesedienst_.beantworten(weiter);
}

}  // namespace vl::shell
