// update_fuzz.cpp – Manifest des Aktualisierungsservers, Versionsvergleich und signierte Fassung:
// die Eingabe ist das Manifest, zugleich, an einem Zeilenumbruch geteilt, ein Paar von
// Versionstexten und, ganz, der vertrauenswürdige Kommentar einer Signatur.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "update_fassung.hpp"
#include "update_manifest.hpp"

namespace {

void pruefe(bool ok) {
  if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* daten, std::size_t laenge) {
  const std::string_view text(reinterpret_cast<const char*>(daten), laenge);

  // Was das Manifest annimmt, hat eine gültige Version.
  if (auto e = vl::updateManifestLesen(text, "linux-x86_64")) {
    pruefe(vl::versionVergleich(e->version, e->version).value_or(1) == 0);
    if (e->veroeffentlicht) {
      const auto datum = vl::updateDatum(*e->veroeffentlicht);
      pruefe(!datum || datum->size() == 10);
    }
  }

  // Angenommen wird nur „PROGRAMM VERSION PLATTFORM“: drei Felder aus sichtbaren ASCII-Zeichen,
  // je ein Leerzeichen dazwischen, die Version gültig und ohne „v“; sonst genau die eine Meldung.
  std::size_t leerzeichen = 0;
  bool sichtbar = !text.empty() && text.front() != ' ' && text.back() != ' ';
  for (std::size_t i = 0; i < text.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c == ' ') {
      ++leerzeichen;
      sichtbar = sichtbar && i + 1 < text.size() && text[i + 1] != ' ';
    } else {
      sichtbar = sichtbar && c > 0x20 && c < 0x7f;
    }
  }
  const auto fassung = vl::signierteFassungLesen(text);
  if (fassung) {
    pruefe(sichtbar && leerzeichen == 2);
    pruefe(fassung->programm + " " + fassung->version + " " + fassung->plattform == text);
    pruefe(fassung->version.front() != 'v' && fassung->version.front() != 'V');
    pruefe(vl::versionVergleich(fassung->version, fassung->version).value_or(1) == 0);
    // Gegen sich selbst als Manifest freigegeben genau dann, wenn die Version über 0.0.0 liegt.
    const bool neuer = *vl::versionVergleich(fassung->version, "0.0.0") > 0;
    pruefe(vl::fassungFreigeben(*fassung, fassung->programm, fassung->plattform, fassung->version, "0.0.0").has_value() ==
           neuer);
  } else {
    pruefe(fassung.error() == vl::meldung::kommentarOhneFassung(text));
  }

  // Der Vergleich ist eine Ordnung: gleich zu sich selbst und umgekehrt gleich umgekehrt.
  const auto schnitt = text.find('\n');
  const std::string_view a = text.substr(0, schnitt);
  const std::string_view b = schnitt == std::string_view::npos ? text : text.substr(schnitt + 1);
  const auto ab = vl::versionVergleich(a, b);
  const auto ba = vl::versionVergleich(b, a);
  pruefe(ab.has_value() == ba.has_value());
  if (ab) {
    pruefe(*ab == -*ba);
    pruefe(*ab >= -1 && *ab <= 1);
    pruefe(*vl::versionVergleich(a, a) == 0);
  }
  return 0;
}
