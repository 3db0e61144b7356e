// update_signatur.hpp – öffentlicher Schlüssel und Signaturdatei im Format von minisign lesen
// und ein geladenes Update gegen beide prüfen (Ed25519, wahlweise über den BLAKE2b-Hash).
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "ergebnis.hpp"

namespace vl {

using SchluesselKennung = std::array<std::uint8_t, 8>;

struct UpdateSchluessel {
  SchluesselKennung kennung;
  std::array<std::uint8_t, 32> schluessel;
};

struct UpdateSignatur {
  bool vorgehasht = false;  // „ED“: signiert ist der BLAKE2b-512-Hash der Datei, „Ed“: die Datei selbst
  SchluesselKennung kennung;
  std::array<std::uint8_t, 64> signatur;
  std::string vertrauterKommentar;  // ohne „trusted comment: “
  std::array<std::uint8_t, 64> kommentarSignatur;  // über signatur ‖ vertrauterKommentar
};

// Beide Texte kommen so, wie Konfiguration und Manifest sie tragen: als Base64 der ganzen
// Datei. Darin eine Zeile „untrusted comment: …“, dann das Base64 der Schlüsseldaten.
Ergebnis<UpdateSchluessel> updateSchluesselLesen(std::string_view base64Datei);
// Vier Zeilen: unvertrauter Kommentar, Signatur, „trusted comment: …“, Kommentarsignatur.
Ergebnis<UpdateSignatur> updateSignaturLesen(std::string_view base64Datei);

// Prüft Schlüsselkennung, die Signatur über `daten` und die Signatur des vertrauten Kommentars.
Ergebnis<void> updateSignaturPruefen(const UpdateSchluessel& schluessel, const UpdateSignatur& signatur,
                                     std::span<const std::uint8_t> daten);

// Nur der vertrauenswürdige Kommentar, ohne die Datei: stammt die Signatur von diesem Schlüssel, und
// ist ihr Kommentar mit ihm signiert? Ob sie zur Datei passt, sagt erst die ganze Prüfung.
Ergebnis<void> updateKommentarPruefen(const UpdateSchluessel& schluessel, const UpdateSignatur& signatur);

// Dieselbe Prüfung für eine Datei, die in Stücken ankommt: die vorgehashte Form hasht jedes Stück
// mit; die alte Form signiert die Datei selbst und braucht sie zum Abschluss noch einmal am Stück.
class SignaturPruefung {
 public:
  SignaturPruefung(const UpdateSchluessel& schluessel, const UpdateSignatur& signatur);
  ~SignaturPruefung();
  SignaturPruefung(const SignaturPruefung&) = delete;
  SignaturPruefung& operator=(const SignaturPruefung&) = delete;

  void hinzufuegen(std::span<const std::uint8_t> stueck);
  bool brauchtGanzeDatei() const { return !signatur_.vorgehasht; }
  // `ganz`: die ganze Datei, nur bei der alten Form gelesen.
  Ergebnis<void> abschliessen(std::span<const std::uint8_t> ganz);

 private:
  struct Hash;
  UpdateSchluessel schluessel_;
  UpdateSignatur signatur_;
  std::unique_ptr<Hash> hash_;
};

// Kennung wie minisign sie anzeigt: die acht Bytes als Zahl (little-endian), 16 Hexziffern.
std::string kennungText(const SchluesselKennung& kennung);

namespace meldung {
inline constexpr const char* kSchluesselUngueltig = "Der öffentliche Schlüssel für Updates ist ungültig.";
inline constexpr const char* kSignaturUnlesbar = "Die Signaturdatei des Updates ist nicht lesbar.";
inline constexpr const char* kSignaturVerfahren = "Die Signatur des Updates nutzt ein unbekanntes Verfahren.";
inline constexpr const char* kSignaturFalsch = "Die Signatur passt nicht zur geladenen Datei.";
inline constexpr const char* kKommentarFalsch = "Die Signatur des vertrauenswürdigen Kommentars ist ungültig.";
std::string fremderSchluessel(const SchluesselKennung& signatur, const SchluesselKennung& erwartet);
}  // namespace meldung

}  // namespace vl
