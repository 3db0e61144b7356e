// signatur_fuzz.cpp – Signaturdateien von minisign: die Eingabe ist die Datei, wie minisign sie
// schreibt. Gelesen wird sie in der Base64-Hülle des Manifests und, selbst als Hülle genommen, roh.
// Angenommen wird genau, was die eigene Zerlegung annimmt, mit denselben Feldern; die Prüfung gegen
// einen festen Schlüssel bestätigt nie und nennt nur bekannte Meldungen.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "gegenprobe.hpp"
#include "update_signatur.hpp"

namespace {

namespace m = vl::meldung;

struct Erwartet {
  std::string meldung;  // leer: angenommen
  bool vorgehasht = false;
  std::string kennung, signatur, kommentar, kommentarSignatur;
};

// Dieselben Regeln, Zeile für Zeile: vier Zeilen mit den beiden Kommentaranfängen, 74 Bytes
// Signaturdaten, 64 Bytes Kommentarsignatur; erst danach zählt das Verfahren.
Erwartet zerlegen(std::string_view text) {
  const auto z = gegenprobe::minisignZeilen(text);
  Erwartet e;
  e.meldung = m::kSignaturUnlesbar;
  if (z.size() != 4 || z[0].rfind("untrusted comment: ", 0) != 0 || z[2].rfind("trusted comment: ", 0) != 0) return e;
  const auto daten = gegenprobe::base64Roh(z[1]);
  const auto kommentarSignatur = gegenprobe::base64Roh(z[3]);
  if (!daten || daten->size() != 74 || !kommentarSignatur || kommentarSignatur->size() != 64) return e;
  if ((*daten)[0] != 'E' || ((*daten)[1] != 'd' && (*daten)[1] != 'D')) {
    e.meldung = m::kSignaturVerfahren;
    return e;
  }
  e.meldung.clear();
  e.vorgehasht = (*daten)[1] == 'D';
  e.kennung = daten->substr(2, 8);
  e.signatur = daten->substr(10);
  e.kommentar = z[2].substr(17);
  e.kommentarSignatur = *kommentarSignatur;
  return e;
}

template <std::size_t N>
std::string alsText(const std::array<std::uint8_t, N>& a) {
  return std::string(a.begin(), a.end());
}

void vergleichen(const vl::Ergebnis<vl::UpdateSignatur>& s, const Erwartet& e, const std::string& was) {
  VL_PRUEFEN(s.has_value() == e.meldung.empty(), was + (s ? " angenommen" : " abgelehnt: " + s.error()));
  if (!s) {
    VL_PRUEFEN(s.error() == e.meldung, was + ": " + s.error());
    return;
  }
  VL_PRUEFEN(s->vorgehasht == e.vorgehasht && alsText(s->kennung) == e.kennung && alsText(s->signatur) == e.signatur &&
                 s->vertrauterKommentar == e.kommentar && alsText(s->kommentarSignatur) == e.kommentarSignatur,
             "andere Felder in " + was);
}

// Ein fester Schlüssel, dessen geheimer Teil niemandem bekannt ist.
vl::UpdateSchluessel festerSchluessel() {
  vl::UpdateSchluessel k{};
  for (std::size_t i = 0; i < k.kennung.size(); ++i) k.kennung[i] = static_cast<std::uint8_t>(0x6B);
  for (std::size_t i = 0; i < k.schluessel.size(); ++i) k.schluessel[i] = static_cast<std::uint8_t>(i * 29 + 3);
  return k;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* daten, std::size_t laenge) {
  const std::string_view text(reinterpret_cast<const char*>(daten), laenge);
  const std::string was = "Signaturdatei " + gegenprobe::zeigen(text);

  // Die Eingabe als Datei in ihrer Hülle.
  const auto s = vl::updateSignaturLesen(gegenprobe::base64Schreiben(text));
  vergleichen(s, zerlegen(text), was);

  // Die Eingabe als Hülle.
  const auto innen = gegenprobe::huelleRoh(text);
  Erwartet roh;
  roh.meldung = m::kSignaturUnlesbar;
  vergleichen(vl::updateSignaturLesen(text), innen ? zerlegen(*innen) : roh, "Hülle " + was);

  if (!s) return 0;
  static const vl::UpdateSchluessel schluessel = festerSchluessel();
  const auto p = vl::updateSignaturPruefen(schluessel, *s, std::span<const std::uint8_t>(daten, laenge));
  VL_PRUEFEN(!p, "bestätigt ohne geheimen Schlüssel: " + was);
  if (s->kennung != schluessel.kennung) {
    VL_PRUEFEN(p.error() == m::fremderSchluessel(s->kennung, schluessel.kennung), p.error());
  } else {
    VL_PRUEFEN(p.error() == m::kSignaturFalsch || p.error() == m::kKommentarFalsch, p.error());
  }
  return 0;
}
