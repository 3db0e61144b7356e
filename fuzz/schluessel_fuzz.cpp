// schluessel_fuzz.cpp – öffentliche Schlüssel von minisign: die Eingabe ist die Schlüsseldatei. Gelesen
// wird sie in der Base64-Hülle der Einstellung und, selbst als Hülle genommen, roh. Angenommen wird
// genau, was die eigene Zerlegung annimmt, mit denselben Bytes; die Kennung wird wie bei minisign angezeigt.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "gegenprobe.hpp"
#include "update_signatur.hpp"

namespace {

struct Erwartet {
  bool angenommen = false;
  std::string kennung, schluessel;
};

// Zwei Zeilen: der unvertraute Kommentar, dann 42 Bytes „Ed“, Kennung und Schlüssel.
Erwartet zerlegen(std::string_view text) {
  const auto z = gegenprobe::minisignZeilen(text);
  if (z.size() != 2 || z[0].rfind("untrusted comment: ", 0) != 0) return {};
  const auto d = gegenprobe::base64Roh(z[1]);
  if (!d || d->size() != 42 || (*d)[0] != 'E' || (*d)[1] != 'd') return {};
  return {true, d->substr(2, 8), d->substr(10)};
}

void vergleichen(const vl::Ergebnis<vl::UpdateSchluessel>& s, const Erwartet& e, const std::string& was) {
  VL_PRUEFEN(s.has_value() == e.angenommen, was + (s ? " angenommen" : " abgelehnt"));
  if (!s) {
    VL_PRUEFEN(s.error() == vl::meldung::kSchluesselUngueltig, s.error());
    return;
  }
  VL_PRUEFEN(std::string(s->kennung.begin(), s->kennung.end()) == e.kennung &&
                 std::string(s->schluessel.begin(), s->schluessel.end()) == e.schluessel,
             "andere Bytes in " + was);
  // Die Kennung als Zahl in Little-Endian, hexadezimal in Großbuchstaben, ohne führende Nullen.
  std::uint64_t zahl = 0;
  for (int i = 7; i >= 0; --i) zahl = zahl << 8 | static_cast<std::uint8_t>(e.kennung[static_cast<std::size_t>(i)]);
  std::string text;
  do {
    text.insert(text.begin(), "0123456789ABCDEF"[zahl & 15]);
    zahl >>= 4;
  } while (zahl != 0);
  VL_PRUEFEN(vl::kennungText(s->kennung) == text, vl::kennungText(s->kennung) + " statt " + text);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* daten, std::size_t laenge) {
  const std::string_view text(reinterpret_cast<const char*>(daten), laenge);
  const std::string was = "Schlüsseldatei " + gegenprobe::zeigen(text);
  const auto s = vl::updateSchluesselLesen(gegenprobe::base64Schreiben(text));
  vergleichen(s, zerlegen(text), was);

  const auto innen = gegenprobe::huelleRoh(text);
  vergleichen(vl::updateSchluesselLesen(text), innen ? zerlegen(*innen) : Erwartet{}, "Hülle " + was);

  // Neu geschrieben in der Form von minisign wird derselbe Schlüssel gelesen.
  if (s) {
    const std::string neu = "untrusted comment: minisign public key " + vl::kennungText(s->kennung) + "\n" +
                            gegenprobe::base64Schreiben("Ed" + std::string(s->kennung.begin(), s->kennung.end()) +
                                                        std::string(s->schluessel.begin(), s->schluessel.end())) +
                            "\n";
    const auto wieder = vl::updateSchluesselLesen(gegenprobe::base64Schreiben(neu));
    VL_PRUEFEN(wieder && wieder->kennung == s->kennung && wieder->schluessel == s->schluessel, "neu geschrieben: " + was);
  }
  return 0;
}
