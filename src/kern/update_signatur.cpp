// update_signatur.cpp – Zeilen der Schlüssel- und Signaturdateien zerlegen, Ed25519 mit libsodium prüfen.
#include "update_signatur.hpp"

#include <sodium.h>

#include <algorithm>
#include <optional>
#include <vector>

namespace vl {

namespace meldung {
// Turns the Base64-wrapped public key and signature files into plain structs and checks update
// data against them with Ed25519. Reading peels off two layers: the whole file is decoded first,
// then split into lines, and the data lines are decoded again under stricter rules.
// SignaturPruefung copies key and signature, takes the data in pieces through hinzufuegen and
// gives its verdict in abschliessen. That verdict needs matching key ids, a valid signature over
// the data or its hash, and a valid signature over the trusted comment.
std::string fremderSchluessel(const SchluesselKennung& signatur, const SchluesselKennung& erwartet) {
  return "Die Signatur des Updates stammt von einem anderen Schlüssel (" + kennungText(signatur) + " statt " +
         kennungText(erwartet) + ").";
}
}  // namespace meldung

namespace {

constexpr std::string_view kUnvertraut = "untrusted comment: ";
constexpr std::string_view kVertraut = "trusted comment: ";

// The static local runs sodium_init once and keeps the outcome, so a failed start stays failed for
// the life of the process.
bool sodiumBereit() {
  static const bool bereit = sodium_init() >= 0;  // mehrfach und aus mehreren Threads erlaubt
  return bereit;
}

// Strenges Base64 mit Auffüllung; `leerraumErlaubt` nur für die äußere Hülle aus dem Manifest.
std::optional<std::vector<std::uint8_t>> base64(std::string_view text, bool leerraumErlaubt) {
  // Nur das Alphabet vorher durchlassen: libsodium nimmt manche Bytes über 0x7F als Zeichen an, und
  // ein Nullbyte fände es in der Liste der übergangenen Zeichen (strchr trifft deren Ende).
  for (const char c : text) {
    const bool alphabet = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' ||
                          c == '/' || c == '=';
    const bool leerraum = c == ' ' || c == '\t' || c == '\r' || c == '\n';
    if (!alphabet && !(leerraumErlaubt && leerraum)) return std::nullopt;
  }
  // Rounding down to whole groups of four and adding three leaves room for an incomplete last
  // group: 56 characters give a 45-byte buffer for at most 42 bytes.
  std::vector<std::uint8_t> aus(text.size() / 4 * 3 + 3);
  std::size_t laenge = 0;
  const char* ende = nullptr;
  // Given an end pointer, libsodium reports success even if it stops early, so the comparison with
  // the end of the text is what rejects trailing characters. A null ignore list makes whitespace
  // inside a data line an error.
  if (sodium_base642bin(aus.data(), aus.size(), text.data(), text.size(), leerraumErlaubt ? " \t\r\n" : nullptr,
                        &laenge, &ende, sodium_base64_VARIANT_ORIGINAL) != 0 ||
      ende != text.data() + text.size())
    return std::nullopt;
  aus.resize(laenge);
  return aus;
}

// Zeilen der Datei ohne Zeilenende; eine Leerzeile am Schluss (das letzte „\n“) entfällt.
std::vector<std::string_view> zeilen(std::string_view text) {
  // The returned views point into the caller's text, which must outlive them.
  std::vector<std::string_view> aus;
  while (!text.empty()) {
    const auto nl = text.find('\n');
    std::string_view z = text.substr(0, nl);
    if (z.ends_with('\r')) z.remove_suffix(1);
    aus.push_back(z);
    // Without this exit, npos + 1 would wrap to 0, nothing would be removed and the loop would
    // never end.
    if (nl == std::string_view::npos) break;
    text.remove_prefix(nl + 1);
  }
  while (!aus.empty() && aus.back().empty()) aus.pop_back();
  return aus;
}

std::optional<std::string> dateiText(std::string_view base64Datei) {
  const auto roh = base64(base64Datei, true);
  if (!roh) return std::nullopt;
  return std::string(roh->begin(), roh->end());
}

// Der vertraute Kommentar ist an die Signatur gebunden: beide zusammen sind signiert.
bool kommentarBestaetigt(const UpdateSchluessel& schluessel, const UpdateSignatur& signatur) {
  // The signed message is the 64 raw signature bytes followed directly by the comment text,
  // without prefix or line ending.
  std::vector<std::uint8_t> kommentar(signatur.signatur.begin(), signatur.signatur.end());
  kommentar.insert(kommentar.end(), signatur.vertrauterKommentar.begin(), signatur.vertrauterKommentar.end());
  return crypto_sign_verify_detached(signatur.kommentarSignatur.data(), kommentar.data(), kommentar.size(),
                                     schluessel.schluessel.data()) == 0;
}

// N comes from the target array; the caller must have checked that the source holds at least ab +
// N bytes.
template <std::size_t N>
void kopieren(std::array<std::uint8_t, N>& ziel, const std::vector<std::uint8_t>& quelle, std::size_t ab) {
  std::copy_n(quelle.begin() + static_cast<std::ptrdiff_t>(ab), N, ziel.begin());
}

}  // namespace

// Wie minisign die Kennung zeigt: als Zahl (Little Endian) in Großbuchstaben, ohne führende Nullen,
// damit Meldungen dieselbe Kennung nennen wie der Kommentar der Schlüsseldatei.
std::string kennungText(const SchluesselKennung& k) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string aus;
  // Starts at the last byte because it is the most significant: 2A 01 followed by six zero bytes
  // becomes 000000000000012A and is returned as 12A.
  for (std::size_t i = k.size(); i-- > 0;) {
    aus += kHex[k[i] >> 4];
    aus += kHex[k[i] & 15];
  }
  const auto erste = aus.find_first_not_of('0');
  return erste == std::string::npos ? "0" : aus.substr(erste);
}

Ergebnis<UpdateSchluessel> updateSchluesselLesen(std::string_view base64Datei) {
  const auto text = dateiText(base64Datei);
  if (!text) return fehler(meldung::kSchluesselUngueltig);
  const auto z = zeilen(*text);
  if (z.size() != 2 || !z[0].starts_with(kUnvertraut)) return fehler(meldung::kSchluesselUngueltig);
  const auto daten = base64(z[1], false);
  // Verfahren „Ed“, acht Bytes Kennung, 32 Bytes Schlüssel.
  if (!daten || daten->size() != 42 || (*daten)[0] != 'E' || (*daten)[1] != 'd')
    return fehler(meldung::kSchluesselUngueltig);
  UpdateSchluessel s;
  // The id fills bytes 2 to 9 and the key bytes 10 to 41, which is why exactly 42 bytes were
  // required above.
  kopieren(s.kennung, *daten, 2);
  kopieren(s.schluessel, *daten, 10);
  return s;
}

Ergebnis<UpdateSignatur> updateSignaturLesen(std::string_view base64Datei) {
  const auto text = dateiText(base64Datei);
  if (!text) return fehler(meldung::kSignaturUnlesbar);
  const auto z = zeilen(*text);
  if (z.size() != 4 || !z[0].starts_with(kUnvertraut) || !z[2].starts_with(kVertraut))
    return fehler(meldung::kSignaturUnlesbar);
  const auto daten = base64(z[1], false);
  const auto kommentarSignatur = base64(z[3], false);
  // 74 bytes are 2 for the algorithm, 8 for the id and 64 for the signature; the size check must
  // precede the indexed reads below.
  if (!daten || daten->size() != 74 || !kommentarSignatur || kommentarSignatur->size() != 64)
    return fehler(meldung::kSignaturUnlesbar);
  UpdateSignatur s;
  if ((*daten)[0] != 'E' || ((*daten)[1] != 'd' && (*daten)[1] != 'D')) return fehler(meldung::kSignaturVerfahren);
  s.vorgehasht = (*daten)[1] == 'D';
  kopieren(s.kennung, *daten, 2);
  kopieren(s.signatur, *daten, 10);
  // Copied into a string of its own, since the line is only a view into the local decoded text.
  s.vertrauterKommentar = std::string(z[2].substr(kVertraut.size()));
  kopieren(s.kommentarSignatur, *kommentarSignatur, 0);
  return s;
}

struct SignaturPruefung::Hash {
  crypto_generichash_state zustand;
};

SignaturPruefung::SignaturPruefung(const UpdateSchluessel& schluessel, const UpdateSignatur& signatur)
    : schluessel_(schluessel), signatur_(signatur) {
  // If libsodium is not ready, hash_ stays null and abschliessen refuses the prehashed form.
  if (signatur_.vorgehasht && sodiumBereit()) {
    hash_ = std::make_unique<Hash>();
    crypto_generichash_init(&hash_->zustand, nullptr, 0, crypto_generichash_BYTES_MAX);
  }
}

// Defined here, where Hash is complete, because unique_ptr needs the full type to delete it.
SignaturPruefung::~SignaturPruefung() = default;

// Without a hash state the piece is ignored; the unhashed form gets its data in abschliessen.
void SignaturPruefung::hinzufuegen(std::span<const std::uint8_t> stueck) {
  if (hash_) crypto_generichash_update(&hash_->zustand, stueck.data(), stueck.size());
}

Ergebnis<void> SignaturPruefung::abschliessen(std::span<const std::uint8_t> ganz) {
  if (signatur_.kennung != schluessel_.kennung)
    return fehler(meldung::fremderSchluessel(signatur_.kennung, schluessel_.kennung));
  if (!sodiumBereit()) return fehler(meldung::kSignaturFalsch);
  std::array<std::uint8_t, crypto_generichash_BYTES_MAX> hash;
  std::span<const std::uint8_t> signiert = ganz;
  if (signatur_.vorgehasht) {
    if (!hash_) return fehler(meldung::kSignaturFalsch);
    crypto_generichash_final(&hash_->zustand, hash.data(), hash.size());
    hash_.reset();  // ein zweiter Abschluss bestätigt nichts
    // The view now covers the local 64-byte hash, so ganz is not read for the prehashed form.
    signiert = hash;
  }
  if (crypto_sign_verify_detached(signatur_.signatur.data(), signiert.data(), signiert.size(),
                                  schluessel_.schluessel.data()) != 0)
    return fehler(meldung::kSignaturFalsch);
  if (!kommentarBestaetigt(schluessel_, signatur_)) return fehler(meldung::kKommentarFalsch);
  return {};
}

Ergebnis<void> updateKommentarPruefen(const UpdateSchluessel& schluessel, const UpdateSignatur& signatur) {
  if (signatur.kennung != schluessel.kennung) return fehler(meldung::fremderSchluessel(signatur.kennung, schluessel.kennung));
  if (!sodiumBereit() || !kommentarBestaetigt(schluessel, signatur)) return fehler(meldung::kKommentarFalsch);
  return {};
}

// The data is passed twice because each form uses only one of the two: the prehashed one hashes it
// in hinzufuegen, the other verifies it directly in abschliessen.
Ergebnis<void> updateSignaturPruefen(const UpdateSchluessel& schluessel, const UpdateSignatur& signatur,
                                     std::span<const std::uint8_t> daten) {
  SignaturPruefung pruefung(schluessel, signatur);
  pruefung.hinzufuegen(daten);
  return pruefung.abschliessen(daten);
}

}  // namespace vl
