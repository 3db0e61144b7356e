// curl_griff.hpp – ein libcurl-Griff mit den Einstellungen, die der Link und das Update teilen.
#pragma once

#include <curl/curl.h>

#include <array>
#include <chrono>
#include <memory>
#include <string>
#include <string_view>

#include "fassung.hpp"

namespace vl {

struct CurlGriffFreigabe {
  void operator()(CURL* g) const { curl_easy_cleanup(g); }
};
using CurlGriff = std::unique_ptr<CURL, CurlGriffFreigabe>;

// Was jeder Griff des Viewers gleich setzt. Weiterleitungen regelt jeder Nutzer selbst, weil sie
// sich wirklich unterscheiden: der Link folgt ihnen selbst und prüft jedes Ziel nach seinen Regeln
// (libcurl folgt nie), das Update lässt libcurl einer begrenzten Zahl folgen, nur über `protokolle`.
struct CurlVorgaben {
  const char* protokolle = "https";  // Liste für CURLOPT_PROTOCOLS_STR
  std::chrono::milliseconds verbindenFrist{0};
  // Längste Wartezeit auf Daten: weniger als ein Byte pro Sekunde über diese Zeit bricht ab. 0: keine.
  std::chrono::seconds lesePause{0};
  std::string caDatei;  // leer: die Vertrauensanker des Systems
  // Die Fassung in der Kennung „Velorin-Viewer/<fassung>“, die jeder Server sieht.
  std::string_view fassung = kFassung;
  curl_write_callback schreiben = nullptr;
};

// curl_global_init einmal je Prozess, vor dem ersten Griff oder Teilungsobjekt.
void libcurlBereit();

// Ein neuer Griff mit den Vorgaben; nichts, wenn libcurl keinen hergibt.
CurlGriff curlGriffErstellen(const CurlVorgaben& vorgaben);

// Puffer, in den libcurl die Beschreibung eines Fehlers schreibt (CURLOPT_ERRORBUFFER).
using CurlFehlerPuffer = std::array<char, CURL_ERROR_SIZE>;

// Wie eine beendete Übertragung ausging.
struct CurlAusgang {
  CURLcode code = CURLE_OK;
  long status = 0;  // 0: keine Antwort
  std::string text;  // was libcurl über den Fehler sagt
};

// Ausgang der Übertragung auf `griff` mit Code `code`: Status der Antwort, Fehlertext aus dem Puffer
// oder, wo libcurl keinen schrieb, die allgemeine Beschreibung des Codes.
CurlAusgang curlAusgang(CURL* griff, CURLcode code, const CurlFehlerPuffer& puffer);

namespace meldung {
// libcurl gab keinen Griff her; Link und Update nennen es in ihrer Verbindungsmeldung.
inline constexpr const char* kKeinHttpKlient = "HTTP-Klient nicht verfügbar";
}  // namespace meldung

}  // namespace vl
