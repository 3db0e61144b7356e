// zugang.cpp – Schlüssel und Host prüfen, dann weitergeben.
#include "zugang.hpp"

#include <sodium.h>

namespace vl {

Ergebnis<std::string> zufallsSchluessel() {
  // sodium_init returns 1 when the library was already set up, so only a negative result counts as
  // failure.
  if (sodium_init() < 0) return fehler("Zufallsgenerator nicht verfügbar");
  unsigned char roh[16];
  randombytes_buf(roh, sizeof roh);
  // 16 random bytes give 32 hex digits plus the terminating NUL, 33 characters; the string built
  // below ends at that NUL.
  char hex[2 * sizeof roh + 1];
  sodium_bin2hex(hex, sizeof hex, roh, sizeof roh);
  sodium_memzero(roh, sizeof roh);
  return std::string(hex);
}

Antwort abgewiesen() { return fehlerAntwort(404, "Unbekannte Adresse"); }

std::string Zugang::herkunft() const { return "http://127.0.0.1:" + std::to_string(port_.load()); }

std::string Zugang::basis() const { return herkunft() + "/" + schluessel_ + "/"; }

Ergebnis<std::unique_ptr<HttpDienst>> Zugang::starten(std::uint16_t port, HttpDienst::Behandler innen,
                                                      HttpGrenzen grenzen) {
  auto dienst = HttpDienst::starten(
      port,
      [this, innen = std::move(innen)](const Anfrage& a) {
        const auto weiter = durchlassen(a);
        return weiter ? innen(*weiter) : abgewiesen();
      },
      grenzen);
  // Requests arriving between the server's start and this line still find port 0 and are turned
  // away. After a failed start port_ keeps its previous value.
  if (dienst) portSetzen((*dienst)->port());
  return dienst;
}

std::optional<Anfrage> Zugang::durchlassen(const Anfrage& anfrage) const {
  if (port_.load() == 0) return std::nullopt;

  const std::string* host = anfrage.kopf("Host");
  if (!host || *host != "127.0.0.1:" + std::to_string(port_.load())) return std::nullopt;

  // "/" SCHLUESSEL, dann "/" oder Ende; verglichen in konstanter Zeit.
  const std::string_view pfad = anfrage.pfad;
  const std::size_t n = schluessel_.size();
  // With a 32-digit key the path needs at least 33 characters; without this check the comparison
  // below could read past its end.
  if (pfad.size() < n + 1 || pfad[0] != '/') return std::nullopt;
  if (sodium_memcmp(pfad.data() + 1, schluessel_.data(), n) != 0) return std::nullopt;
  // "/KEY" passes on an empty path and "/KEY/a" passes on "/a", while "/KEYa" is rejected here.
  if (pfad.size() > n + 1 && pfad[n + 1] != '/') return std::nullopt;

  Anfrage weiter = anfrage;
  weiter.pfad = std::string(pfad.substr(n + 1));
  return weiter;
}

}  // namespace vl
