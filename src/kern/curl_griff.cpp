// curl_griff.cpp – gemeinsame Einrichtung der libcurl-Griffe und Auswertung ihres Ausgangs.
#include "curl_griff.hpp"

#include <mutex>

namespace vl {

void libcurlBereit() {
  static std::once_flag einmal;
  std::call_once(einmal, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

CurlGriff curlGriffErstellen(const CurlVorgaben& v) {
  libcurlBereit();
  CurlGriff griff(curl_easy_init());
  if (!griff) return griff;
  CURL* g = griff.get();
  // Kein SIGALRM für Fristen der Namensauflösung: die Griffe laufen in vielen Threads.
  curl_easy_setopt(g, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(g, CURLOPT_PROTOCOLS_STR, v.protokolle);
  curl_easy_setopt(g, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(v.verbindenFrist.count()));
  if (v.lesePause.count() > 0) {
    curl_easy_setopt(g, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(g, CURLOPT_LOW_SPEED_TIME, static_cast<long>(v.lesePause.count()));
  }
  // libcurl kopiert Texte beim Setzen; die Kennung muss den Aufruf nicht überleben.
  const std::string kennung = "Velorin-Viewer/" + std::string(v.fassung);
  curl_easy_setopt(g, CURLOPT_USERAGENT, kennung.c_str());
  if (!v.caDatei.empty()) curl_easy_setopt(g, CURLOPT_CAINFO, v.caDatei.c_str());
  if (v.schreiben) curl_easy_setopt(g, CURLOPT_WRITEFUNCTION, v.schreiben);
  return griff;
}

CurlAusgang curlAusgang(CURL* griff, CURLcode code, const CurlFehlerPuffer& puffer) {
  CurlAusgang a;
  a.code = code;
  curl_easy_getinfo(griff, CURLINFO_RESPONSE_CODE, &a.status);
  a.text = puffer[0] ? puffer.data() : curl_easy_strerror(code);
  return a;
}

}  // namespace vl
