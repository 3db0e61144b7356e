// pruefsumme.cpp – SHA-256 über den Strom der Quelle; libcrypto nutzt die SHA-Befehle der CPU,
// wo es sie gibt, und hasht so schneller, als die Platte meist liefert.
#include "pruefsumme.hpp"

#include <openssl/evp.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "hexziffer.hpp"
#include "quelle.hpp"

namespace vl {

namespace {

constexpr std::size_t kStueck = 1048576;

struct KontextFrei {
  void operator()(EVP_MD_CTX* k) const { EVP_MD_CTX_free(k); }
};

}  // namespace

Ergebnis<std::string> sha256Hex(const Ausschnitt& a) {
  std::unique_ptr<EVP_MD_CTX, KontextFrei> kontext(EVP_MD_CTX_new());
  if (!kontext || EVP_DigestInit_ex(kontext.get(), EVP_sha256(), nullptr) != 1)
    return fehler("SHA-256 nicht verfügbar");
  if (a.laenge > 0) {
    const auto strom = a.quelle->stromOeffnen(a.offset, a.laenge);
    std::vector<std::uint8_t> stueck(static_cast<std::size_t>(std::min<std::uint64_t>(a.laenge, kStueck)));
    for (std::uint64_t rest = a.laenge; rest > 0;) {
      auto n = strom->lesen(stueck.data(), static_cast<std::size_t>(std::min<std::uint64_t>(rest, stueck.size())));
      if (!n) return fehler(n.error());
      if (*n == 0) return fehler(meldung::kLeseAbgeschnitten);
      EVP_DigestUpdate(kontext.get(), stueck.data(), *n);
      rest -= *n;
    }
  }
  unsigned char summe[EVP_MAX_MD_SIZE];
  unsigned int laenge = 0;
  EVP_DigestFinal_ex(kontext.get(), summe, &laenge);
  return hexText(summe, laenge);
}

}  // namespace vl
