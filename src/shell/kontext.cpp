// kontext.cpp – baut den Anwendungskontext aus Konfiguration, Befehlszeile und eingebauten Dateien.
#include "kontext.hpp"

#include <algorithm>
#include <cstdlib>

#include "bruecke_skript.hpp"
#include "seite.hpp"
#include "zugang.hpp"

#if !defined(VL_UPDATE_ENDPUNKT) || !defined(VL_UPDATE_SCHLUESSEL)
#error "VL_UPDATE_ENDPUNKT und VL_UPDATE_SCHLUESSEL fehlen (Baueinstellungen in CMake)"
#endif

namespace vl::shell {

// Gathers the start-up facts the shell works from: the update settings fixed at build time, the
// command line, the embedded page with its bridge script, and a fresh access key. kontextBauen
// stops at the first missing piece, so a successful result has passed the page, script and key
// checks.
std::string_view eingestellterUpdateEndpunkt() { return VL_UPDATE_ENDPUNKT; }
std::string_view eingestellterUpdateSchluessel() { return VL_UPDATE_SCHLUESSEL; }

UpdateEinstellungen updateEinstellungen(const Konfiguration& k) {
  UpdateEinstellungen e;
  e.endpunkte = {k.updateEndpunkt};
  e.oeffentlicherSchluessel = k.updateSchluessel;
  e.aktuelleVersion = k.version;
  e.programm = k.paket;
  return e;
}

std::string seitenUrsprung(const Konfiguration& k) {
  std::string_view h = k.seitenHerkunft;
  if (h.ends_with('/')) h.remove_suffix(1);
  return std::string(h);
}

Ergebnis<Kontext> kontextBauen(std::vector<std::string> argumente) {
  Kontext k;
  // Must run before the move below, which leaves argumente unusable for the search.
  k.automation = std::find(argumente.begin(), argumente.end(), "--automation") != argumente.end();
  k.argumente = std::move(argumente);
  const char* konsole = std::getenv("VL_TEST_KONSOLE");
  // Only the exact text "1" turns this on; an unset variable gives a null pointer and leaves it
  // off.
  k.konsole = konsole && std::string_view(konsole) == "1";

  const SeitenAsset* seite = seitenAssetSuchen("index.html");
  if (!seite || seite->pfad != "index.html") return fehler("Die eingebaute Seite fehlt: index.html");
  if (seite->skriptHashes.empty()) return fehler("Die eingebaute Seite hat kein Hauptskript");
  if (brueckeSkript.empty()) return fehler("Das Brückenskript fehlt");
  k.brueckeSkript = brueckeSkript;
  k.brueckeHash = std::string(brueckeSkriptHash);

  auto schluessel = zufallsSchluessel();
  if (!schluessel) return fehler(schluessel.error());
  k.zugangsSchluessel = std::move(*schluessel);
  return k;
}

}  // namespace vl::shell
