// ordovan_quelle.cpp – HTTP-Klient (libcurl), Größenabfrage und Range-Lesen einer entfernten Projektdatei.
#include "ordovan_quelle.hpp"

#include <curl/curl.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <mutex>
#include <new>
#include <optional>
#include <vector>

#include "bereich.hpp"
#include "curl_griff.hpp"
#include "ordovan_link.hpp"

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

// Vom Inhalt der Größenabfrage und einer Weiterleitung wird höchstens so viel angenommen (und verworfen);
// antwortet ein Server mit mehr, wird die Übertragung abgebrochen.
constexpr std::uint64_t kSondeHoechstens = 65536;

// Zustand einer einzelnen Anfrage, für die Schreibfunktion von libcurl.
struct Empfang {
  CURL* griff = nullptr;
  std::uint8_t* ziel = nullptr;  // nullptr und kein Vorrat: Inhalt verwerfen (Größenabfrage)
  // Strom: die Bytes kommen in einen begrenzten Vorrat; ist er voll, hält die Übertragung an.
  Bytes* vorrat = nullptr;
  std::uint64_t fehlt = 0;  // so viele Bytes nimmt diese Antwort noch auf
  std::uint64_t erhalten = 0;
  bool nurTeilstueck = false;  // Range-Lesen: eine andere Antwort als 206 wird nicht gelesen
  // Der Inhalt einer Weiterleitung wird gelesen und verworfen, damit die Verbindung offen bleibt.
  bool verwerfen = false;
  std::uint64_t verworfen = 0;
  bool statusGesehen = false;
  bool genug = false;      // wir haben die Übertragung beendet, weil nichts mehr fehlt
  bool abgelehnt = false;  // wir haben die Übertragung beendet, weil der Status nicht passt
  bool angehalten = false;  // der Vorrat war voll; libcurl hält die Bytes, bis es weitergeht
  CurlFehlerPuffer text{};
};

// So viel hält ein Strom höchstens in seinem Vorrat; der Rest wartet in den Puffern des
// Systems und beim Server. Größer als ein Stück von libcurl (CURL_MAX_WRITE_SIZE).
constexpr std::size_t kVorrat = 262144;

bool istWeiterleitung(long status) {
  return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

std::size_t annehmen(char* daten, std::size_t groesse, std::size_t anzahl, void* zustand) {
  auto& e = *static_cast<Empfang*>(zustand);
  const std::uint64_t menge = static_cast<std::uint64_t>(groesse) * anzahl;
  if (!e.statusGesehen) {
    e.statusGesehen = true;
    long status = 0;
    curl_easy_getinfo(e.griff, CURLINFO_RESPONSE_CODE, &status);
    if (e.nurTeilstueck && status != 206) {
      if (!istWeiterleitung(status)) {
        e.abgelehnt = true;  // bricht ab; der Status entscheidet danach
        return 0;
      }
      e.verwerfen = true;
    }
  }
  if (e.verwerfen || (!e.ziel && !e.vorrat)) {
    std::uint64_t& gezaehlt = e.verwerfen ? e.verworfen : e.erhalten;
    gezaehlt += menge;
    if (gezaehlt > kSondeHoechstens) {
      e.genug = true;
      return 0;
    }
    return menge;
  }
  const std::uint64_t nimm = menge < e.fehlt ? menge : e.fehlt;
  if (e.vorrat) {
    if (!e.vorrat->empty() && e.vorrat->size() + nimm > kVorrat) {
      e.angehalten = true;
      return CURL_WRITEFUNC_PAUSE;
    }
    try {
      e.vorrat->insert(e.vorrat->end(), daten, daten + nimm);
    } catch (const std::bad_alloc&) {
      return 0;  // bricht ab: „Verbindung abgebrochen“
    }
  } else {
    std::memcpy(e.ziel + e.erhalten, daten, nimm);
  }
  e.erhalten += nimm;
  e.fehlt -= nimm;
  if (nimm < menge) {
    e.genug = true;  // Überschuss bleibt ungelesen; libcurl schließt die Verbindung
    return 0;
  }
  return menge;
}

// Fehlerabbildung jeder Anfrage: keine Antwort, 403, andere Fehlerstatus. Eine
// Weiterleitung ohne Ziel, deren Übertragung abbrach, zählt als keine Antwort.
std::optional<std::string> statusFehler(const CurlAusgang& a, const Empfang& e) {
  const bool weiterleitungGescheitert =
      a.status >= 300 && a.status < 400 && a.code != CURLE_OK && !e.genug && !e.abgelehnt;
  if (a.status == 0 || weiterleitungGescheitert) return meldung::keineVerbindung(a.text);
  if (a.status == 403) return std::string(meldung::kLinkAbgelaufen);
  if (a.status >= 400) return meldung::ordovanFehlerstatus(a.status);
  return std::nullopt;
}

// Was an einer beendeten Range-Anfrage nicht stimmt; nichts, wenn sie Bytes brachte.
std::optional<std::string> teilstueckFehler(const CurlAusgang& a, const Empfang& e) {
  if (auto f = statusFehler(a, e)) return f;
  if (a.status != 206) return std::string(meldung::kKeineTeilstuecke);
  if (a.code != CURLE_OK && !e.genug) return meldung::kVerbindungAbgebrochen + a.text;
  if (e.erhalten == 0) return std::string(meldung::kOrdovanKuerzer);
  return std::nullopt;
}

// So viele Weiterleitungen folgen aufeinander, bevor eine Anfrage aufgibt.
constexpr int kHoechstensWeiterleitungen = 50;

// Wohin eine beendete Anfrage an `url` weiterleitet: nichts, wenn sie keine Weiterleitung ist; eine
// Meldung, wenn das Ziel nicht den Regeln des Links genügt. Weiterleitungen folgt der Viewer selbst,
// nicht libcurl: so geht jede Anfrage genau an eine geprüfte Adresse.
Ergebnis<std::optional<std::string>> weiterleitung(CURL* griff, const CurlAusgang& a, const std::string& url) {
  if (!istWeiterleitung(a.status)) return std::optional<std::string>();
  curl_header* ort = nullptr;
  if (curl_easy_header(griff, "Location", 0, CURLH_HEADER, -1, &ort) != CURLHE_OK || !ort)
    return std::optional<std::string>();
  auto ziel = ordovanWeiterleitungGeprueft(url, ort->value);
  if (!ziel) return fehler(meldung::kFremdeWeiterleitung);
  return ziel;
}

std::string zuVieleWeiterleitungen() {
  return meldung::keineVerbindung("mehr als " + std::to_string(kHoechstensWeiterleitungen) + " Weiterleitungen");
}

void sperren(CURL*, curl_lock_data art, curl_lock_access, void* zustand);
void entsperren(CURL*, curl_lock_data art, void* zustand);

}  // namespace

// Ein libcurl-Griff darf nur von einem Thread zugleich benutzt werden, und libcurl
// unterstützt kein gemeinsames Verbindungslager über gleichzeitige Threads. Darum
// ein Vorrat an Griffen: jeder behält seine Verbindungen offen und wird nach der
// Anfrage zurückgelegt. Geteilt (mit Sperren) werden nur DNS-Cache und TLS-Sitzungen.
// Jeder Griff läuft über sein eigenes Multi-Handle: so kann ein Strom die Übertragung
// anhalten, solange sein Vorrat voll ist, und das Multi-Handle hält die Verbindungen.
struct OrdovanQuelle::Klient {
  struct Griff {
    CURL* einzeln = nullptr;
    CURLM* multi = nullptr;
  };

  std::string adresse;
  OrdovanEinstellungen einstellungen;
  CURLSH* teilen = nullptr;
  std::array<std::mutex, CURL_LOCK_DATA_LAST> sperren;
  std::mutex vorratSperre;
  std::vector<Griff> vorrat;

  ~Klient() {
    for (Griff g : vorrat) freigeben(g);
    if (teilen) curl_share_cleanup(teilen);
  }

  static void freigeben(Griff g) {
    if (g.einzeln) curl_easy_cleanup(g.einzeln);
    if (g.multi) curl_multi_cleanup(g.multi);
  }

  Griff neuerGriff() const {
    CurlVorgaben v;
    v.protokolle = "http,https";
    v.verbindenFrist = einstellungen.verbindenFrist;
    // Keine Frist für die ganze Anfrage, nur je Wartezeit auf Daten.
    v.lesePause = einstellungen.lesePause;
    v.caDatei = einstellungen.caDatei;
    v.schreiben = annehmen;
    Griff griff{curlGriffErstellen(v).release(), curl_multi_init()};
    if (!griff.einzeln || !griff.multi) {
      freigeben(griff);
      return {};
    }
    curl_easy_setopt(griff.einzeln, CURLOPT_SHARE, teilen);
    // Weiterleitungen folgt libcurl nie: anfragenGefolgt() und der Strom prüfen jedes Ziel nach den
    // Regeln des Links und fragen dann selbst dort an.
    curl_easy_setopt(griff.einzeln, CURLOPT_FOLLOWLOCATION, 0L);
    return griff;
  }

  Griff nehmen() {
    {
      std::lock_guard lock(vorratSperre);
      if (!vorrat.empty()) {
        Griff g = vorrat.back();
        vorrat.pop_back();
        return g;
      }
    }
    return neuerGriff();
  }

  void zuruecklegen(Griff g) {
    std::lock_guard lock(vorratSperre);
    try {
      vorrat.push_back(g);
    } catch (const std::bad_alloc&) {
      freigeben(g);
    }
  }

  // Beginnt eine GET-Anfrage an `url` mit Range-Kopf „bytes=<bereich>“; treiben() führt sie aus.
  bool beginnen(Griff g, const std::string& url, const std::string& bereich, Empfang& e) const {
    e.griff = g.einzeln;
    curl_easy_setopt(g.einzeln, CURLOPT_URL, url.c_str());
    curl_easy_setopt(g.einzeln, CURLOPT_RANGE, bereich.c_str());
    curl_easy_setopt(g.einzeln, CURLOPT_WRITEDATA, &e);
    curl_easy_setopt(g.einzeln, CURLOPT_ERRORBUFFER, e.text.data());
    return curl_multi_add_handle(g.multi, g.einzeln) == CURLM_OK;
  }

  // Treibt die begonnene Anfrage, bis `genug()` gilt (dann nichts) oder sie endet (dann ihr Ausgang).
  template <class Genug>
  std::optional<CurlAusgang> treiben(Griff g, Empfang& e, Genug genug) const {
    while (true) {
      int laufend = 0;
      CURLMcode mc = curl_multi_perform(g.multi, &laufend);
      std::optional<CURLcode> ende;
      int rest = 0;
      while (CURLMsg* m = curl_multi_info_read(g.multi, &rest))
        if (m->msg == CURLMSG_DONE && m->easy_handle == g.einzeln) ende = m->data.result;
      if (!ende && mc != CURLM_OK) ende = CURLE_OUT_OF_MEMORY;
      if (ende) {
        CurlAusgang a = curlAusgang(g.einzeln, *ende, e.text);
        curl_multi_remove_handle(g.multi, g.einzeln);
        curl_easy_setopt(g.einzeln, CURLOPT_ERRORBUFFER, nullptr);
        return a;
      }
      if (genug()) return std::nullopt;
      mc = curl_multi_poll(g.multi, nullptr, 0, 1000, nullptr);
      if (mc != CURLM_OK) {
        curl_multi_remove_handle(g.multi, g.einzeln);
        curl_easy_setopt(g.einzeln, CURLOPT_ERRORBUFFER, nullptr);
        return CurlAusgang{CURLE_OUT_OF_MEMORY, 0, curl_multi_strerror(mc)};
      }
    }
  }

  // Eine ganze GET-Anfrage an die Adresse der Datei mit Range-Kopf „bytes=<bereich>“, samt den
  // Weiterleitungen, die den Regeln des Links genügen. Jeder Versuch beginnt mit dem Empfang, wie
  // er hereinkam.
  Ergebnis<CurlAusgang> anfragenGefolgt(Griff g, const std::string& bereich, Empfang& e) const {
    const Empfang vorlage = e;
    std::string url = adresse;
    for (int sprung = 0;; ++sprung) {
      e = vorlage;
      if (!beginnen(g, url, bereich, e)) return CurlAusgang{CURLE_OUT_OF_MEMORY, 0, meldung::kKeinHttpKlient};
      const CurlAusgang a = *treiben(g, e, [] { return false; });
      auto weiter = weiterleitung(g.einzeln, a, url);
      if (!weiter) return fehler(weiter.error());
      if (!*weiter) return a;
      if (sprung == kHoechstensWeiterleitungen) return fehler(zuVieleWeiterleitungen());
      url = std::move(**weiter);
    }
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

std::string ohneGriff() { return meldung::keineVerbindung(meldung::kKeinHttpKlient); }

// Leiht einen Griff für die Dauer eines Lesezugriffs.
class Leihe {
 public:
  using Griff = OrdovanQuelle::Klient::Griff;
  explicit Leihe(OrdovanQuelle::Klient& k) : k_(k), g_(k.nehmen()) {}
  ~Leihe() {
    if (!g_.einzeln) return;
    if (verwerfen_) OrdovanQuelle::Klient::freigeben(g_);
    else k_.zuruecklegen(g_);
  }
  Leihe(const Leihe&) = delete;
  Leihe& operator=(const Leihe&) = delete;
  bool da() const { return g_.einzeln != nullptr; }
  Griff griff() const { return g_; }
  // Ein Griff mitten in einer abgebrochenen Übertragung kommt nicht zurück in den Vorrat.
  void verwerfen() { verwerfen_ = true; }

 private:
  OrdovanQuelle::Klient& k_;
  Griff g_;
  bool verwerfen_ = false;
};

// Ein Bereich als Strom: eine Anfrage für den ganzen Bereich (eine kurze Antwort wird mit einer
// Anfrage für den Rest fortgesetzt), deren Inhalt in einen begrenzten Vorrat läuft; ist der voll,
// hält die Übertragung an, bis der Leser ihn geleert hat.
class OrdovanStrom final : public Strom {
 public:
  OrdovanStrom(OrdovanQuelle::Klient& k, std::uint64_t offset, std::uint64_t laenge)
      : k_(k), leihe_(k), offset_(offset), laenge_(laenge) {}

  ~OrdovanStrom() override {
    if (!laeuft_) return;
    curl_multi_remove_handle(leihe_.griff().multi, leihe_.griff().einzeln);
    leihe_.verwerfen();
  }

  Ergebnis<std::size_t> lesen(std::uint8_t* ziel, std::size_t max) override {
    while (ab_ == vorrat_.size()) {
      vorrat_.clear();
      ab_ = 0;
      if (fehler_) return fehler(*fehler_);
      if (!laeuft_) {
        if (empfangen_ == laenge_) return 0;
        if (auto ok = anfordern(); !ok) return fehler(ok.error());
      }
      weiter();
    }
    const std::size_t n = std::min(max, vorrat_.size() - ab_);
    std::memcpy(ziel, vorrat_.data() + ab_, n);
    ab_ += n;
    return n;
  }

 private:
  Ergebnis<void> anfordern() {
    if (!leihe_.da()) return fehler(ohneGriff());
    // Kein Byte einer Datei liegt jenseits dessen, was 64 Bit fassen.
    if (laenge_ - 1 > UINT64_MAX - offset_) return fehler(meldung::kOrdovanKuerzer);
    e_ = Empfang{};
    e_.vorrat = &vorrat_;
    e_.fehlt = laenge_ - empfangen_;
    e_.nurTeilstueck = true;
    const std::string bereich = std::to_string(offset_ + empfangen_) + "-" + std::to_string(offset_ + laenge_ - 1);
    if (url_.empty()) url_ = k_.adresse;
    if (!k_.beginnen(leihe_.griff(), url_, bereich, e_)) return fehler(ohneGriff());
    laeuft_ = true;
    return {};
  }

  // Bis Bytes im Vorrat liegen oder die Anfrage endet; ein Fehler wird erst gemeldet, wenn
  // die Bytes davor gelesen sind.
  void weiter() {
    if (e_.angehalten) {
      e_.angehalten = false;
      curl_easy_pause(leihe_.griff().einzeln, CURLPAUSE_CONT);
    }
    const auto ausgang = k_.treiben(leihe_.griff(), e_, [this] { return !vorrat_.empty(); });
    if (!ausgang) return;
    laeuft_ = false;
    // Eine Weiterleitung bringt keine Bytes (ihr Inhalt wird nicht angenommen); die nächste Anfrage
    // geht an ihr Ziel. Der Rest nach einer kurzen Antwort beginnt wieder bei der Adresse der Datei.
    auto weiter = weiterleitung(leihe_.griff().einzeln, *ausgang, url_);
    if (!weiter) {
      fehler_ = weiter.error();
      return;
    }
    if (*weiter) {
      if (++spruenge_ > kHoechstensWeiterleitungen) fehler_ = zuVieleWeiterleitungen();
      url_ = std::move(**weiter);
      return;
    }
    url_.clear();
    spruenge_ = 0;
    empfangen_ += e_.erhalten;
    fehler_ = teilstueckFehler(*ausgang, e_);
  }

  OrdovanQuelle::Klient& k_;
  Leihe leihe_;
  const std::uint64_t offset_, laenge_;
  std::uint64_t empfangen_ = 0;
  Empfang e_;
  std::string url_;  // Ziel der laufenden Anfrage; leer: die Adresse der Datei
  int spruenge_ = 0;  // Weiterleitungen seit der letzten Antwort
  bool laeuft_ = false;
  Bytes vorrat_;
  std::size_t ab_ = 0;
  std::optional<std::string> fehler_;
};

}  // namespace

OrdovanQuelle::OrdovanQuelle(std::unique_ptr<Klient> klient) : klient_(std::move(klient)) {}
OrdovanQuelle::~OrdovanQuelle() = default;

const std::string& OrdovanQuelle::adresse() const { return klient_->adresse; }

Ergebnis<std::shared_ptr<OrdovanQuelle>> OrdovanQuelle::erstellen(std::string adresse,
                                                                 const OrdovanEinstellungen& einstellungen) {
  libcurlBereit();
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
  if (!leihe.da()) return fehler(ohneGriff());
  Empfang e;
  const auto ausgang = klient_->anfragenGefolgt(leihe.griff(), "0-0", e);
  if (!ausgang) return fehler(ausgang.error());
  if (auto f = statusFehler(*ausgang, e)) return fehler(*f);
  // Jeder Erfolgsstatus zählt; vom Inhalt wird nichts gebraucht, nur der Kopf.
  curl_header* kopf = nullptr;
  if (curl_easy_header(leihe.griff().einzeln, "Content-Range", 0, CURLH_HEADER, -1, &kopf) != CURLHE_OK || !kopf)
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
  if (!leihe.da()) return fehler(ohneGriff());
  const std::string bis = "-" + std::to_string(offset + laenge - 1);
  std::uint64_t gehalten = 0;
  while (gehalten < laenge) {
    Empfang e;
    e.ziel = puffer.data() + gehalten;
    e.fehlt = laenge - gehalten;
    e.nurTeilstueck = true;
    const auto a = klient_->anfragenGefolgt(leihe.griff(), std::to_string(offset + gehalten) + bis, e);
    if (!a) return fehler(a.error());
    if (auto f = teilstueckFehler(*a, e)) return fehler(*f);
    gehalten += e.erhalten;
  }
  return puffer;
}

std::unique_ptr<Strom> OrdovanQuelle::stromOeffnen(std::uint64_t offset, std::uint64_t laenge) const {
  return std::make_unique<OrdovanStrom>(*klient_, offset, laenge);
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
