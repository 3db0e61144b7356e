// update_fassung.cpp – den Kommentar „PROGRAMM VERSION PLATTFORM“ zerlegen, mit Manifest und Programm vergleichen.
#include "update_fassung.hpp"

#include <vector>

#include "update_manifest.hpp"
#include "utf8.hpp"

namespace vl {

namespace meldung {
// Decides whether a signed release may be installed over the running one. signierteFassungLesen
// splits the comment into its three fields or fails, and fassungFreigeben holds the result against
// program, platform, manifest version and running version, stopping at the first mismatch. Neither
// function verifies a signature, so the comment has to be confirmed separately before its fields
// prove anything. The functions in meldung build the texts for these failures.
std::string kommentarOhneFassung(std::string_view kommentar) {
  // Der Kommentar ist schon als unserer bestätigt, aber nicht zwingend gültiger Text.
  return "Der vertrauenswürdige Kommentar der Signatur nennt nicht „Programm Version Plattform“: „" +
         utf8Bereinigt(kommentar) + "“.";
}
std::string fremdesProgramm(std::string_view signiert, std::string_view unseres) {
  return "Die Signatur gilt für das Programm " + std::string(signiert) + ", nicht für " + std::string(unseres) + ".";
}
std::string fremdePlattform(std::string_view signiert, std::string_view unsere) {
  return "Die Signatur gilt für die Plattform " + std::string(signiert) + ", nicht für " + std::string(unsere) + ".";
}
std::string andereVersionAlsManifest(std::string_view signiert, std::string_view manifest) {
  return "Die Signatur gilt für Version " + std::string(signiert) + ", das Manifest nennt aber " +
         std::string(manifest) + ".";
}
std::string nichtNeuer(std::string_view signiert, std::string_view laufend) {
  return "Die signierte Version " + std::string(signiert) + " ist nicht neuer als die laufende Version " +
         std::string(laufend) + ".";
}
}  // namespace meldung

namespace {

// Ein Feld: nicht leer, nur sichtbare ASCII-Zeichen (ein Leerzeichen trennt die Felder).
bool feldZeichen(std::string_view feld) {
  if (feld.empty()) return false;
  // Bytes from 0x80 up fail on either kind of char: negative where it is signed, above '~' where
  // it is unsigned.
  for (const char c : feld)
    if (c <= ' ' || c > '~') return false;
  return true;
}

}  // namespace

Ergebnis<SignierteFassung> signierteFassungLesen(std::string_view kommentar) {
  std::vector<std::string_view> felder;
  // Empty fields are kept, so a doubled space is not skipped: "a  b" yields "a", "" and "b", which
  // passes the count but fails feldZeichen.
  for (std::size_t a = 0;;) {
    const auto e = kommentar.find(' ', a);
    felder.push_back(kommentar.substr(a, e == std::string_view::npos ? std::string_view::npos : e - a));
    if (e == std::string_view::npos) break;
    a = e + 1;
  }
  if (felder.size() != 3) return fehler(meldung::kommentarOhneFassung(kommentar));
  for (const auto f : felder)
    if (!feldZeichen(f)) return fehler(meldung::kommentarOhneFassung(kommentar));
  // front() below relies on the loop above having ruled out empty fields. Comparing the version
  // with itself is purely a syntax check.
  const auto version = felder[1];
  // Die Version steht so da, wie die Veröffentlichung sie vergibt: gültig und ohne „v“.
  if (version.front() == 'v' || version.front() == 'V' || !versionVergleich(version, version))
    return fehler(meldung::kommentarOhneFassung(kommentar));
  return SignierteFassung{std::string(felder[0]), std::string(version), std::string(felder[2])};
}

Ergebnis<void> fassungFreigeben(const SignierteFassung& signiert, std::string_view programm, std::string_view plattform,
                                std::string_view manifestVersion, std::string_view laufendeVersion) {
  if (signiert.programm != programm) return fehler(meldung::fremdesProgramm(signiert.programm, programm));
  if (signiert.plattform != plattform) return fehler(meldung::fremdePlattform(signiert.plattform, plattform));
  // Only the manifest side loses its prefix, since a signed version cannot start with one.
  std::string_view manifest = manifestVersion;
  if (manifest.starts_with('v') || manifest.starts_with('V')) manifest.remove_prefix(1);
  // This is a text comparison: "1.2.0+a" does not match "1.2.0", although versionVergleich ranks
  // them equal.
  if (signiert.version != manifest) return fehler(meldung::andereVersionAlsManifest(signiert.version, manifestVersion));
  auto vergleich = versionVergleich(signiert.version, laufendeVersion);
  if (!vergleich) return fehler(vergleich.error());
  // Equality is refused as well, so neither a reinstall nor a downgrade passes.
  if (*vergleich <= 0) return fehler(meldung::nichtNeuer(signiert.version, laufendeVersion));
  return {};
}

}  // namespace vl
