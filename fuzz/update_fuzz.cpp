// update_fuzz.cpp – Manifest des Aktualisierungsservers und Versionsvergleich: die Eingabe ist
// das Manifest und zugleich, an einem Zeilenumbruch geteilt, ein Paar von Versionstexten.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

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
