// ordovan_quelle.cpp – HTTP-Klient (libcurl), Größenabfrage und Range-Lesen einer entfernten Projektdatei.
#include "ordovan_quelle.hpp"

#include <curl/curl.h>

#include <array>
#include <cstring>
#include <mutex>
#include <new>
#include <optional>
#include <vector>

#include "bereich.hpp"
#include "ordovan_link.hpp"

#ifndef VL_VERSION
#error "VL_VERSION fehlt (aus der Projektversion in CMake)"
#endif

namespace vl {

namespace meldung {
std::string keineVerbindung(const std::string& fehlertext) {
  return "Keine Verbindung zum Ordovan (" + fehlertext + "). Ohne Internet die Datei bitte herunterladen.";
}
std::string ordovanFehlerstatus(long status) {
  return "Der Ordovan antwortet mit Fehler " + std::to_string(status) + ".";
}
}  // namespace meldung

namespace {

// Vom Inhalt der Größenabfrage wird höchstens so viel angenommen (und verworfen);
// antwortet ein Server mit mehr, wird die Übertragung abgebrochen.
constexpr std::uint64_t kSondeHoechstens = 65536;

void libcurlEinrichten() {
  static std::once_flag einmal;
  std::call_once(einmal, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// Zustand einer einzelnen Anfrage, für die Schreibfunktion von libcurl.
struct Empfang {
  CURL* griff = nullptr;
  std::uint8_t* ziel = nullptr;  // nullptr: Inhalt verwerfen (Größenabfrage)
  std::uint64_t fehlt = 0;       // so viele Bytes nimmt diese Antwort noch auf
  std::uint64_t erhalten = 0;
  bool nurTeilstueck = false;  // Range-Lesen: eine andere Antwort als 206 wird nicht gelesen
  bool statusGesehen = false;
  bool genug = false;     // wir haben die Übertragung beendet, weil nichts mehr fehlt
  bool abgelehnt = false;  // wir haben die Übertragung beendet, weil der Status nicht passt
};

std::size_t annehmen(char* daten, std::size_t groesse, std::size_t anzahl, void* zustand) {
  auto& e = *static_cast<Empfang*>(zustand);
  const std::uint64_t menge = static_cast<std::uint64_t>(groesse) * anzahl;
  if (!e.statusGesehen) {
    e.statusGesehen = true;
    long status = 0;
    curl_easy_getinfo(e.griff, CURLINFO_RESPONSE_CODE, &status);
    if (e.nurTeilstueck && status != 206) {
      e.abgelehnt = true;  // bricht ab; der Status entscheidet danach
      return 0;
    }
  }
  if (!e.ziel) {
    e.erhalten += menge;
    if (e.erhalten > kSondeHoechstens) {
      e.genug = true;
      return 0;
    }
    return menge;
  }
  const std::uint64_t nimm = menge < e.fehlt ? menge : e.fehlt;
  std::memcpy(e.ziel + e.erhalten, daten, nimm);
  e.erhalten += nimm;
  e.fehlt -= nimm;
  if (nimm < menge) {
    e.genug = true;  // Überschuss bleibt ungelesen; libcurl schließt die Verbindung
    return 0;
  }
  return menge;
}

struct Ausgang {
  CURLcode code = CURLE_OK;
  long status = 0;  // 0: keine Antwort
  std::string text;
};

// Fehlerabbildung jeder Anfrage: keine Antwort, 403, andere Fehlerstatus. Eine
// Weiterleitung, der libcurl nicht folgen konnte (Ziel unerreichbar, von https
// nach http, zu viele), zählt als keine Antwort: das Ziel hat nie geantwortet.
std::optional<std::string> statusFehler(const Ausgang& a, const Empfang& e) {
  const bool weiterleitungGescheitert =
      a.status >= 300 && a.status < 400 && a.code != CURLE_OK && !e.genug && !e.abgelehnt;
  if (a.status == 0 || weiterleitungGescheitert) return meldung::keineVerbindung(a.text);
  if (a.status == 403) return std::string(meldung::kLinkAbgelaufen);
  if (a.status >= 400) return meldung::ordovanFehlerstatus(a.status);
  return std::nullopt;
}

void sperren(CURL*, curl_lock_data art, curl_lock_access, void* zustand);
void entsperren(CURL*, curl_lock_data art, void* zustand);

}  // namespace

// Ein libcurl-Griff darf nur von einem Thread zugleich benutzt werden, und libcurl
// unterstützt kein gemeinsames Verbindungslager über gleichzeitige Threads. Darum
// ein Vorrat an Griffen: jeder behält seine Verbindungen offen und wird nach der
// Anfrage zurückgelegt. Geteilt (mit Sperren) werden nur DNS-Cache und TLS-Sitzungen.
struct OrdovanQuelle::Klient {
  std::string adresse;
  OrdovanEinstellungen einstellungen;
  CURLSH* teilen = nullptr;
  std::array<std::mutex, CURL_LOCK_DATA_LAST> sperren;
  std::mutex vorratSperre;
  std::vector<CURL*> vorrat;

  ~Klient() {
    for (CURL* g : vorrat) curl_easy_cleanup(g);
    if (teilen) curl_share_cleanup(teilen);
  }

  CURL* neuerGriff() const {
    CURL* g = curl_easy_init();
    if (!g) return nullptr;
    const bool sicher = adresse.starts_with("https:");
    curl_easy_setopt(g, CURLOPT_URL, adresse.c_str());
    curl_easy_setopt(g, CURLOPT_SHARE, teilen);
    curl_easy_setopt(g, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(g, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(g, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(einstellungen.verbindenFrist.count()));
    // Lesefrist je Wartezeit: weniger als ein Byte pro Sekunde über die ganze Frist bricht ab.
    curl_easy_setopt(g, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(g, CURLOPT_LOW_SPEED_TIME, static_cast<long>(einstellungen.lesePause.count()));
    // Weiterleitungen folgen, aber nie von https zurück auf http.
    curl_easy_setopt(g, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(g, CURLOPT_MAXREDIRS, 50L);
    curl_easy_setopt(g, CURLOPT_REDIR_PROTOCOLS_STR, sicher ? "https" : "http,https");
    curl_easy_setopt(g, CURLOPT_USERAGENT, "Velorin-Viewer/" VL_VERSION);
    if (!einstellungen.caDatei.empty()) curl_easy_setopt(g, CURLOPT_CAINFO, einstellungen.caDatei.c_str());
    curl_easy_setopt(g, CURLOPT_WRITEFUNCTION, annehmen);
    return g;
  }

  CURL* nehmen() {
    {
      std::lock_guard lock(vorratSperre);
      if (!vorrat.empty()) {
        CURL* g = vorrat.back();
        vorrat.pop_back();
        return g;
      }
    }
    return neuerGriff();
  }

  void zuruecklegen(CURL* g) {
    std::lock_guard lock(vorratSperre);
    try {
      vorrat.push_back(g);
    } catch (const std::bad_alloc&) {
      curl_easy_cleanup(g);
    }
  }

  // Eine GET-Anfrage mit Range-Kopf „bytes=<bereich>“.
  Ausgang anfragen(CURL* g, const std::string& bereich, Empfang& e) const {
    std::array<char, CURL_ERROR_SIZE> text{};
    e.griff = g;
    curl_easy_setopt(g, CURLOPT_RANGE, bereich.c_str());
    curl_easy_setopt(g, CURLOPT_WRITEDATA, &e);
    curl_easy_setopt(g, CURLOPT_ERRORBUFFER, text.data());
    Ausgang a;
    a.code = curl_easy_perform(g);
    curl_easy_getinfo(g, CURLINFO_RESPONSE_CODE, &a.status);
    curl_easy_setopt(g, CURLOPT_ERRORBUFFER, nullptr);
    a.text = text[0] ? text.data() : curl_easy_strerror(a.code);
    return a;
  }
};

namespace {

void sperren(CURL*, curl_lock_data art, curl_lock_access, void* zustand) {
  auto* k = static_cast<OrdovanQuelle::Klient*>(zustand);
  if (art >= 0 && art < CURL_LOCK_DATA_LAST) k->sperren[art].lock();
}
void entsperren(CURL*, curl_lock_data art, void* zustand) {
  auto* k = static_cast<OrdovanQuelle::Klient*>(zustand);
  if (art >= 0 && art < CURL_LOCK_DATA_LAST) k->sperren[art].unlock();
}

// Leiht einen Griff für die Dauer eines Lesezugriffs.
class Leihe {
 public:
  explicit Leihe(OrdovanQuelle::Klient& k) : k_(k), g_(k.nehmen()) {}
  ~Leihe() {
    if (g_) k_.zuruecklegen(g_);
  }
  Leihe(const Leihe&) = delete;
  Leihe& operator=(const Leihe&) = delete;
  CURL* griff() const { return g_; }

 private:
  OrdovanQuelle::Klient& k_;
  CURL* g_;
};

std::string ohneGriff() { return meldung::keineVerbindung("HTTP-Klient nicht verfügbar"); }

}  // namespace

OrdovanQuelle::OrdovanQuelle(std::unique_ptr<Klient> klient) : klient_(std::move(klient)) {}
OrdovanQuelle::~OrdovanQuelle() = default;

const std::string& OrdovanQuelle::adresse() const { return klient_->adresse; }

Ergebnis<std::shared_ptr<OrdovanQuelle>> OrdovanQuelle::erstellen(std::string adresse,
                                                                 const OrdovanEinstellungen& einstellungen) {
  libcurlEinrichten();
  auto k = std::make_unique<Klient>();
  k->adresse = std::move(adresse);
  k->einstellungen = einstellungen;
  k->teilen = curl_share_init();
  if (!k->teilen) return fehler(ohneGriff());
  curl_share_setopt(k->teilen, CURLSHOPT_USERDATA, k.get());
  curl_share_setopt(k->teilen, CURLSHOPT_LOCKFUNC, sperren);
  curl_share_setopt(k->teilen, CURLSHOPT_UNLOCKFUNC, entsperren);
  curl_share_setopt(k->teilen, CURLSHOPT_SHARE, CURL_LOCK_DATA_DNS);
  curl_share_setopt(k->teilen, CURLSHOPT_SHARE, CURL_LOCK_DATA_SSL_SESSION);
  return std::shared_ptr<OrdovanQuelle>(new OrdovanQuelle(std::move(k)));
}

Ergebnis<std::uint64_t> OrdovanQuelle::groesseErfragen() const {
  Leihe leihe(*klient_);
  if (!leihe.griff()) return fehler(ohneGriff());
  Empfang e;
  const Ausgang a = klient_->anfragen(leihe.griff(), "0-0", e);
  if (auto f = statusFehler(a, e)) return fehler(*f);
  // Jeder Erfolgsstatus zählt; vom Inhalt wird nichts gebraucht, nur der Kopf.
  curl_header* kopf = nullptr;
  if (curl_easy_header(leihe.griff(), "Content-Range", 0, CURLH_HEADER, -1, &kopf) != CURLHE_OK || !kopf)
    return fehler(meldung::kKeineGroesse);
  const auto groesse = gesamtAusContentRange(kopf->value);
  if (!groesse) return fehler(meldung::kKeineGroesse);
  return *groesse;
}

Ergebnis<Bytes> OrdovanQuelle::lesen(std::uint64_t offset, std::uint64_t laenge) const {
  if (laenge == 0) return Bytes{};
  // Kein Byte einer Datei liegt jenseits dessen, was 64 Bit fassen.
  if (laenge - 1 > UINT64_MAX - offset) return fehler(meldung::kOrdovanKuerzer);
  Bytes puffer;
  try {
    puffer.resize(laenge);
  } catch (const std::bad_alloc&) {
    return fehler(std::string(meldung::kVerbindungAbgebrochen) + "zu wenig Arbeitsspeicher");
  }
  Leihe leihe(*klient_);
  if (!leihe.griff()) return fehler(ohneGriff());
  const std::string bis = "-" + std::to_string(offset + laenge - 1);
  std::uint64_t gehalten = 0;
  while (gehalten < laenge) {
    Empfang e;
    e.ziel = puffer.data() + gehalten;
    e.fehlt = laenge - gehalten;
    e.nurTeilstueck = true;
    const Ausgang a = klient_->anfragen(leihe.griff(), std::to_string(offset + gehalten) + bis, e);
    if (auto f = statusFehler(a, e)) return fehler(*f);
    if (a.status != 206) return fehler(meldung::kKeineTeilstuecke);
    if (a.code != CURLE_OK && !e.genug) return fehler(meldung::kVerbindungAbgebrochen + a.text);
    if (e.erhalten == 0) return fehler(meldung::kOrdovanKuerzer);
    gehalten += e.erhalten;
  }
  return puffer;
}

Ergebnis<std::shared_ptr<Verzeichnis>> linkOeffnen(const std::string& link,
                                                   const OrdovanEinstellungen& einstellungen) {
  auto geprueft = ordovanLinkLesen(link);
  if (!geprueft) return fehler(geprueft.error());
  auto quelle = OrdovanQuelle::erstellen(std::move(geprueft->adresse), einstellungen);
  if (!quelle) return fehler(quelle.error());
  auto groesse = (*quelle)->groesseErfragen();
  if (!groesse) return fehler(groesse.error());
  return verzeichnisLesen(*quelle, *groesse, std::move(geprueft->anzeigename), Kopfmodus::beiBedarf);
}

}  // namespace vl
