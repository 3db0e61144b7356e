// ordovan_link.cpp – Ordovan-Link zerlegen (libcurl-URL-Parser) und seine Regeln prüfen.
#include "ordovan_link.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>

#include "curl_url.hpp"
#include "hexziffer.hpp"
#include "utf8.hpp"

#ifndef VL_ORDOVAN_HOSTENDUNG
#error "VL_ORDOVAN_HOSTENDUNG fehlt (Baueinstellung in CMake)"
#endif

namespace vl {

namespace {

constexpr std::string_view kPfadAnfang = "/api/vl3d/";
constexpr std::string_view kOhneName = "Projekt.vl3d";

// Der Parser liest C-Texte: ein Nullbyte würde den Rest unsichtbar abschneiden.
Url zerlegt(std::string_view text, unsigned int schalter) {
  if (text.find('\0') != std::string_view::npos) return nullptr;
  Url url(curl_url());
  if (!url) return nullptr;
  if (curl_url_set(url.get(), CURLUPART_URL, std::string(text).c_str(), schalter) != CURLUE_OK) return nullptr;
  return url;
}

// Hostnamen unterscheiden nicht zwischen Groß- und Kleinbuchstaben.
std::string kleinAscii(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(),
                 [](unsigned char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c); });
  return s;
}

// Leerraum im Sinn von Unicode (White_Space), damit auch ein geschütztes
// Leerzeichen allein keinen Namen ergibt.
bool istLeerraum(std::uint32_t z) {
  return (z >= 0x09 && z <= 0x0D) || z == 0x20 || z == 0x85 || z == 0xA0 || z == 0x1680 ||
         (z >= 0x2000 && z <= 0x200A) || z == 0x2028 || z == 0x2029 || z == 0x202F ||
         z == 0x205F || z == 0x3000;
}

// Erwartet gültiges UTF-8 (nach utf8Bereinigt).
bool nurLeerraum(std::string_view s) {
  std::size_t i = 0;
  while (i < s.size()) {
    const auto b = static_cast<std::uint8_t>(s[i]);
    const std::size_t laenge = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
    std::uint32_t z = laenge == 1 ? b : laenge == 2 ? (b & 0x1F) : laenge == 3 ? (b & 0x0F) : (b & 0x07);
    for (std::size_t k = 1; k < laenge && i + k < s.size(); ++k)
      z = (z << 6) | (static_cast<std::uint8_t>(s[i + k]) & 0x3F);
    if (!istLeerraum(z)) return false;
    i += laenge;
  }
  return true;
}

// Der Server dekodiert den Pfad, bevor er „..“ auflöst: „%2e%2e“ führte sonst aus
// /api/vl3d/ heraus, obwohl der Pfad wie geschrieben darunter liegt. Darum gilt nur
// ein Pfad, dessen Abschnitte auch dekodiert keine Punktabschnitte sind und der
// weder kodierte Schrägstriche noch Rückstriche (in irgendeiner Schreibweise) trägt.
// Die Punktabschnitte in Klarschrift hat der URL-Parser schon aufgelöst.
bool pfadOhneUmwege(std::string_view pfad) {
  while (!pfad.empty()) {
    const auto schraeg = pfad.find('/');
    // „+“ als Leerzeichen ändert an Punkten und Strichen nichts.
    const std::string abschnitt = formDekodiert(pfad.substr(0, schraeg));
    if (abschnitt == "." || abschnitt == ".." || abschnitt.find_first_of("/\\") != std::string::npos)
      return false;
    if (schraeg == std::string_view::npos) break;
    pfad.remove_prefix(schraeg + 1);
  }
  return true;
}

}  // namespace

std::string_view ordovanHostendung() { return VL_ORDOVAN_HOSTENDUNG; }

std::string formDekodiert(std::string_view text) {
  std::string aus;
  aus.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '+') {
      aus.push_back(' ');
    } else if (text[i] == '%' && i + 2 < text.size() && hexWert(text[i + 1]) >= 0 &&
               hexWert(text[i + 2]) >= 0) {
      aus.push_back(static_cast<char>(hexWert(text[i + 1]) * 16 + hexWert(text[i + 2])));
      i += 2;
    } else {
      aus.push_back(text[i]);
    }
  }
  return aus;
}

std::optional<std::string> queryParameter(std::string_view query, std::string_view schluessel) {
  while (true) {
    const auto und = query.find('&');
    const std::string_view paar = query.substr(0, und);
    const auto gleich = paar.find('=');
    if (!paar.empty() && formDekodiert(paar.substr(0, gleich)) == schluessel)
      return gleich == std::string_view::npos ? std::string() : formDekodiert(paar.substr(gleich + 1));
    if (und == std::string_view::npos) return std::nullopt;
    query.remove_prefix(und + 1);
  }
}

std::string anzeigenameAusLink(const std::optional<std::string>& name) {
  if (!name) return std::string(kOhneName);
  std::string text = utf8Bereinigt(*name);
  return nurLeerraum(text) ? std::string(kOhneName) : text;
}

std::optional<std::string> ordovanAdresseGeprueft(std::string_view adresse) {
  // Nur Schemata, die libcurl selbst spricht; Leerzeichen und Nicht-ASCII im Pfad
  // werden prozentkodiert, „..“-Abschnitte aufgelöst, bevor der Pfad geprüft wird.
  const Url url = zerlegt(adresse, CURLU_URLENCODE);
  if (!url) return std::nullopt;
  const auto schema = urlTeil(url.get(), CURLUPART_SCHEME);
  const auto host = urlTeil(url.get(), CURLUPART_HOST);
  const auto pfad = urlTeil(url.get(), CURLUPART_PATH);
  if (!schema || !host || !pfad) return std::nullopt;
  const std::string h = kleinAscii(*host);
  const bool lokal = h == "localhost" || h == "127.0.0.1";
  const bool erlaubt = *schema == "https" ? lokal || h.ends_with(ordovanHostendung())
                       : *schema == "http" ? lokal
                                           : false;
  if (!erlaubt || !pfad->starts_with(kPfadAnfang) || !pfadOhneUmwege(*pfad)) return std::nullopt;
  if (h != *host && curl_url_set(url.get(), CURLUPART_HOST, h.c_str(), 0) != CURLUE_OK) return std::nullopt;
  return urlTeil(url.get(), CURLUPART_URL);
}

std::optional<std::string> ordovanWeiterleitungGeprueft(std::string_view aktuell, std::string_view location) {
  const Url basis = zerlegt(aktuell, CURLU_URLENCODE);
  if (!basis || location.find('\0') != std::string_view::npos) return std::nullopt;
  const auto server = [](CURLU* u) {
    return std::array{urlTeil(u, CURLUPART_SCHEME), urlTeil(u, CURLUPART_HOST), urlTeil(u, CURLUPART_PORT, CURLU_DEFAULT_PORT)};
  };
  const auto von = server(basis.get());
  // Relativ zur aktuellen Adresse aufgelöst, wie libcurl es täte, auch „..“-Abschnitte.
  if (curl_url_set(basis.get(), CURLUPART_URL, std::string(location).c_str(), CURLU_URLENCODE) != CURLUE_OK)
    return std::nullopt;
  const auto ziel = urlTeil(basis.get(), CURLUPART_URL);
  if (!ziel) return std::nullopt;
  auto geprueft = ordovanAdresseGeprueft(*ziel);
  if (!geprueft) return std::nullopt;
  const Url nach = zerlegt(*geprueft, 0);
  if (!nach) return std::nullopt;
  const auto zu = server(nach.get());
  for (std::size_t i = 0; i < von.size(); ++i)
    if (!von[i] || !zu[i] || kleinAscii(*von[i]) != kleinAscii(*zu[i])) return std::nullopt;
  return geprueft;
}

Ergebnis<OrdovanLink> ordovanLinkLesen(std::string_view link) {
  const auto fremd = [] { return fehler(meldung::kFremderLink); };
  // Das fremde Schema muss ausdrücklich erlaubt werden; Leerzeichen im Link sind
  // harmlos (geprüft wird allein, was im Parameter url steht).
  const Url url = zerlegt(link, CURLU_NON_SUPPORT_SCHEME | CURLU_ALLOW_SPACE);
  if (!url) return fremd();
  const auto schema = urlTeil(url.get(), CURLUPART_SCHEME);
  const auto host = urlTeil(url.get(), CURLUPART_HOST);
  if (schema != "velorin" || !host || kleinAscii(*host) != "oeffnen") return fremd();
  const std::string query = urlTeil(url.get(), CURLUPART_QUERY).value_or("");
  const auto dateiAdresse = queryParameter(query, "url");
  if (!dateiAdresse) return fremd();
  auto geprueft = ordovanAdresseGeprueft(*dateiAdresse);
  if (!geprueft) return fremd();
  return OrdovanLink{std::move(*geprueft), anzeigenameAusLink(queryParameter(query, "name"))};
}

}  // namespace vl
