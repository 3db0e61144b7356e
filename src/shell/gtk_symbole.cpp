// gtk_symbole.cpp – das Programmsymbol aus der eingebetteten GResource, in jeder Größe als PNG.
#include <gio/gio.h>

#include "plattform.hpp"

namespace vl::shell {

// Reads one PNG per fixed edge length from the embedded GResource and copies its bytes, so the
// result outlives the released GBytes. A size that isn't embedded is skipped, which can leave the
// list shorter or empty.
std::vector<std::pair<int, Bytes>> programmSymbole() {
  std::vector<std::pair<int, Bytes>> symbole;
  for (const int groesse : {16, 24, 32, 48, 64, 128, 256}) {
    const std::string pfad = "/de/velorin/viewer/symbol/" + std::to_string(groesse) + ".png";
    GBytes* daten = g_resources_lookup_data(pfad.c_str(), G_RESOURCE_LOOKUP_FLAGS_NONE, nullptr);
    if (!daten) continue;
    gsize laenge = 0;
    const auto* anfang = static_cast<const std::uint8_t*>(g_bytes_get_data(daten, &laenge));
    symbole.emplace_back(groesse, Bytes(anfang, anfang + laenge));
    g_bytes_unref(daten);
  }
  return symbole;
}

}  // namespace vl::shell
