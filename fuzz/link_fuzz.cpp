// link_fuzz.cpp – Ordovan-Links und Adressen der Projektdatei: die Eingabe ist der Link
// (und zugleich eine Adresse und eine Query). Was angenommen wird, muss die Regeln auch
// in einer eigenen Zerlegung der normalisierten Adresse erfüllen.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "gegenprobe.hpp"
#include "ordovan_link.hpp"

namespace {

// Formulardekodierung Zeichen für Zeichen: „+“ ist ein Leerzeichen, „%XY“ ein Byte.
std::string formRoh(std::string_view t) {
  std::string aus;
  for (std::size_t i = 0; i < t.size();) {
    if (t[i] == '+') {
      aus += ' ';
      ++i;
    } else if (t[i] == '%') {
      const std::string dekodiert = gegenprobe::prozentRoh(t.substr(i, 3));
      aus += dekodiert.size() == 1 ? dekodiert : std::string(1, '%');
      i += dekodiert.size() == 1 ? 3 : 1;
    } else {
      aus += t[i++];
    }
  }
  return aus;
}

std::optional<std::string> parameterRoh(std::string_view query, std::string_view schluessel) {
  std::size_t anfang = 0;
  while (anfang <= query.size()) {
    std::size_t ende = query.find('&', anfang);
    if (ende == std::string_view::npos) ende = query.size();
    const std::string_view paar = query.substr(anfang, ende - anfang);
    const auto gleich = paar.find('=');
    const std::string_view name = gleich == std::string_view::npos ? paar : paar.substr(0, gleich);
    if (!paar.empty() && formRoh(name) == schluessel)
      return gleich == std::string_view::npos ? std::string() : formRoh(paar.substr(gleich + 1));
    anfang = ende + 1;
  }
  return std::nullopt;
}

// Eigene Zerlegung einer normalisierten Adresse: Schema, Host ohne Benutzer und Port, Pfad.
void pruefeAdresse(const std::string& a, const std::string& woher) {
  const std::string was = "Adresse " + gegenprobe::zeigen(a) + " aus " + gegenprobe::zeigen(woher);
  // Leerraum und Steuerzeichen wären im HTTP-Anfragekopf gefährlich. Bytes über 0x7F
  // lässt der URL-Parser im Host stehen; der Host bleibt damit unter der Hostendung.
  for (const char c : a)
    VL_PRUEFEN(static_cast<unsigned char>(c) > ' ' && c != 0x7F, "Leerraum oder Steuerzeichen in " + was);
  const auto trenner = a.find("://");
  VL_PRUEFEN(trenner != std::string::npos, was);
  const std::string schema = a.substr(0, trenner);
  VL_PRUEFEN(schema == "https" || schema == "http", "Schema in " + was);
  const auto pfadAnfang = a.find_first_of("/?#", trenner + 3);
  VL_PRUEFEN(pfadAnfang != std::string::npos && a[pfadAnfang] == '/', "kein Pfad in " + was);
  std::string host = a.substr(trenner + 3, pfadAnfang - trenner - 3);
  if (const auto at = host.rfind('@'); at != std::string::npos) host = host.substr(at + 1);
  if (const auto doppel = host.rfind(':'); doppel != std::string::npos && host.find(']') == std::string::npos) {
    const std::string port = host.substr(doppel + 1);
    VL_PRUEFEN(!port.empty() && port.find_first_not_of("0123456789") == std::string::npos, "Port in " + was);
    host = host.substr(0, doppel);
  }
  const bool lokal = host == "localhost" || host == "127.0.0.1";
  const std::string endung(vl::ordovanHostendung());
  VL_PRUEFEN(lokal || (schema == "https" && host.ends_with(endung)),
             "Host " + gegenprobe::zeigen(host) + " in " + was);
  const std::string pfad = a.substr(pfadAnfang, a.find_first_of("?#", pfadAnfang) - pfadAnfang);
  VL_PRUEFEN(pfad.starts_with("/api/vl3d/"), "Pfad in " + was);
  VL_PRUEFEN(pfad.find("/../") == std::string::npos && pfad.find("/./") == std::string::npos &&
                 !pfad.ends_with("/..") && !pfad.ends_with("/."),
             "Punktabschnitt im Pfad von " + was);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* daten, std::size_t laenge) {
  const std::string_view text(reinterpret_cast<const char*>(daten), laenge);
  const std::string t(text);

  VL_PRUEFEN(vl::formDekodiert(text) == formRoh(text), "formDekodiert(" + gegenprobe::zeigen(t) + ")");
  for (const char* schluessel : {"url", "name"})
    VL_PRUEFEN(vl::queryParameter(text, schluessel) == parameterRoh(text, schluessel),
               std::string("queryParameter(") + gegenprobe::zeigen(t) + ", " + schluessel + ")");

  const auto link = vl::ordovanLinkLesen(text);
  if (!link) {
    VL_PRUEFEN(link.error() == vl::meldung::kFremderLink, "Meldung " + link.error());
  } else {
    VL_PRUEFEN(gegenprobe::gueltigesUtf8(link->anzeigename) && !link->anzeigename.empty(),
               "Anzeigename aus " + gegenprobe::zeigen(t));
    pruefeAdresse(link->adresse, t);
    // Die normalisierte Adresse wird beim Öffnen noch einmal geprüft; sie muss bleiben, wie sie ist.
    VL_PRUEFEN(vl::ordovanAdresseGeprueft(link->adresse) == link->adresse,
               "nicht stabil: " + gegenprobe::zeigen(link->adresse));
  }

  if (const auto adresse = vl::ordovanAdresseGeprueft(text)) {
    pruefeAdresse(*adresse, t);
    VL_PRUEFEN(vl::ordovanAdresseGeprueft(*adresse) == *adresse, "nicht stabil: " + gegenprobe::zeigen(*adresse));
  }

  // Dieselbe Eingabe als Ziel einer Weiterleitung: ein angenommenes Ziel bleibt auf dem Server
  // der Adresse, von der sie ausging (Schema, Host und Port wie geschrieben), unter /api/vl3d/.
  // Der Port der Vorgabe darf im Ziel auch ausdrücklich stehen.
  const std::pair<std::string, std::string> server[] = {
      {"https://daten" + std::string(vl::ordovanHostendung()) + ":8443", ""},
      {"http://127.0.0.1:8080", ""},
      {"https://localhost", "https://localhost:443"}};
  for (const auto& [s, mitPort] : server) {
    const auto ziel = vl::ordovanWeiterleitungGeprueft(s + "/api/vl3d/a/p.vl3d", text);
    if (!ziel) continue;
    pruefeAdresse(*ziel, t);
    VL_PRUEFEN(ziel->starts_with(s + "/api/vl3d/") || (!mitPort.empty() && ziel->starts_with(mitPort + "/api/vl3d/")),
               "Weiterleitung von " + s + " nach " + gegenprobe::zeigen(*ziel));
  }
  return 0;
}
