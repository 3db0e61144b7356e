// update_dienst.hpp – Aktualisierung über HTTPS: Manifest abfragen, Update laden und seine Signatur prüfen.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ergebnis.hpp"
#include "update_manifest.hpp"

namespace vl {

struct UpdateEinstellungen {
  std::vector<std::string> endpunkte;  // der Reihe nach gefragt, bis einer antwortet
  std::string oeffentlicherSchluessel;  // Base64 der Schlüsseldatei
  std::string aktuelleVersion;
  std::string plattform = "linux-x86_64";
  // Frist je Anfrage: das Manifest ganz, das Update je Wartezeit auf Daten.
  std::chrono::seconds frist{30};
  // Unverschlüsseltes HTTP, nur für den lokalen Testserver (VL_UPDATE_URL).
  bool httpErlaubt = false;
  std::string caDatei;  // leer: die Vertrauensanker des Systems; Tests nehmen eine eigene CA
};

// Ein gefundenes Update: das Manifest und die Version, mit der verglichen wurde.
struct UpdateFund {
  UpdateEintrag eintrag;
  std::string aktuell;
  bool httpErlaubt = false;  // wie die Einstellungen, mit denen es gefunden wurde
};

// Fragt die Endpunkte. Nichts, wenn der Server mit 204 antwortet oder keine neuere Version anbietet.
Ergebnis<std::optional<UpdateFund>> updateSuchen(const UpdateEinstellungen& einstellungen);

// Je empfangenem Stück: seine Länge und die vom Server angekündigte Gesamtlänge, falls es eine gibt.
using UpdateFortschritt = std::function<void(std::uint64_t stueck, std::optional<std::uint64_t> gesamt)>;

// Lädt das Update ganz und gibt seine Bytes erst zurück, wenn die Signatur aus dem Manifest mit
// dem öffentlichen Schlüssel der Einstellungen bestätigt ist.
Ergebnis<Bytes> updateLaden(const UpdateEinstellungen& einstellungen, const UpdateFund& fund,
                            const UpdateFortschritt& fortschritt);

// VL_UPDATE_URL: nur ein Wert, der mit „http://127.0.0.1:“ oder „http://localhost:“ beginnt, zählt.
// Nichts für jeden anderen Wert; sonst die zerlegte Adresse oder die Beschreibung des URL-Parsers.
std::optional<Ergebnis<std::string>> lokalerUpdateEndpunkt(std::string_view wert);

namespace meldung {
std::string keineUpdateVerbindung(const std::string& fehlertext);
std::string updateFehlerstatus(long status);
std::string updateOhneTls(const std::string& adresse);
}  // namespace meldung

}  // namespace vl
