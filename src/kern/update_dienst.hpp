// update_dienst.hpp – Aktualisierung über HTTPS: Manifest abfragen, Update laden und seine Signatur prüfen.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "ergebnis.hpp"
#include "update_manifest.hpp"

namespace vl {

// Obergrenze eines Updates, wo das Manifest keine Größe nennt (und höchstens so viel, wo es eine
// nennt): die Programmdatei für linux-x86_64 ist gestrippt wenige MiB groß, mit Debug-Angaben um
// 35 MiB; 256 MiB lassen ihr Raum zu wachsen und begrenzen, was ein Server neben das Programm schreibt.
inline constexpr std::uint64_t kUpdateHoechstGroesse = 256ull << 20;
// Ein Manifest ist ein kurzer JSON-Text.
inline constexpr std::uint64_t kManifestHoechstGroesse = 1ull << 20;

struct UpdateEinstellungen {
  std::vector<std::string> endpunkte;  // der Reihe nach gefragt, bis einer antwortet
  std::string oeffentlicherSchluessel;  // Base64 der Schlüsseldatei
  std::string aktuelleVersion;
  // Wie der vertrauenswürdige Kommentar einer Veröffentlichung Programm und Plattform nennt.
  std::string programm = "velorin-viewer";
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

// Fragt die Endpunkte. Nichts, wenn der Server mit 204 antwortet oder keine neuere Version anbietet;
// eine Meldung, wenn die Signatur im Manifest vom eingestellten Schlüssel stammt und ihr Kommentar eine
// andere Fassung nennt, als das Manifest anbietet.
Ergebnis<std::optional<UpdateFund>> updateSuchen(const UpdateEinstellungen& einstellungen);

// Je empfangenem Stück: seine Länge und die vom Server angekündigte Gesamtlänge, falls es eine gibt.
using UpdateFortschritt = std::function<void(std::uint64_t stueck, std::optional<std::uint64_t> gesamt)>;

// Wohin ein Update beim Laden fließt: Stück für Stück, wie es ankommt. Die alte Form von minisign
// (signiert ist die Datei selbst, nicht ihr Hash) liest das Geschriebene danach noch einmal am Stück.
class UpdateZiel {
 public:
  virtual ~UpdateZiel() = default;
  virtual Ergebnis<void> schreiben(std::span<const std::uint8_t> stueck) = 0;
  virtual Ergebnis<std::span<const std::uint8_t>> ganz() = 0;
};

// Lädt das Update in `ziel`, höchstens so viele Bytes, wie das Manifest nennt (ohne Angabe
// kUpdateHoechstGroesse), und hasht dabei mit. Erfolg erst, wenn die Signatur aus dem Manifest mit
// dem öffentlichen Schlüssel der Einstellungen bestätigt ist und ihr vertrauenswürdiger Kommentar
// dieses Programm, diese Plattform, die Version des Manifests und eine neuere als die laufende nennt;
// dann die Zahl der geladenen Bytes. Bei einem Fehler gehört, was in `ziel` steht, verworfen.
Ergebnis<std::uint64_t> updateLaden(const UpdateEinstellungen& einstellungen, const UpdateFund& fund,
                                    const UpdateFortschritt& fortschritt, UpdateZiel& ziel);

// VL_UPDATE_URL: nur ein Wert, der mit „http://127.0.0.1:“ oder „http://localhost:“ beginnt, zählt.
// Nichts für jeden anderen Wert; sonst die zerlegte Adresse oder die Beschreibung des URL-Parsers.
std::optional<Ergebnis<std::string>> lokalerUpdateEndpunkt(std::string_view wert);

namespace meldung {
std::string keineUpdateVerbindung(const std::string& fehlertext);
std::string updateFehlerstatus(long status);
std::string updateOhneTls(const std::string& adresse);
std::string updateGroesserAlsAngegeben(std::uint64_t groesse);
std::string updateGroesserAlsErlaubt();
std::string updateGroesseNichtErlaubt(std::uint64_t groesse);
std::string manifestZuGross();
}  // namespace meldung

}  // namespace vl
