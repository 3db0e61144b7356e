// http_dienst.cpp – Anbindung an libmicrohttpd, ein Thread je Verbindung.
#include "http_dienst.hpp"

#include "kopf_waechter.hpp"

#include <arpa/inet.h>
#include <microhttpd.h>
#include <netinet/in.h>

#include <cstring>

#include "datei_quelle.hpp"

namespace vl {

namespace {
// Puffer je gestreamter Antwort: klein, damit viele Verbindungen
// zusammen wenig Speicher halten, groß genug für wenige Aufrufe je Megabyte.
constexpr std::size_t kStueck = 131072;
}  // namespace

struct HttpDienstZugang {
  static MHD_Result kopfSammeln(void* ziel, MHD_ValueKind, const char* name, const char* wert) {
    static_cast<Kopfzeilen*>(ziel)->emplace_back(name ? name : "", wert ? wert : "");
    return MHD_YES;
  }

  // Pfade bleiben prozentkodiert; dekodiert wird erst dort, wo die Bedeutung feststeht.
  static size_t nichtDekodieren(void*, MHD_Connection*, char* s) { return std::strlen(s); }

  static ssize_t nieGelesen(void*, uint64_t, char*, size_t) { return MHD_CONTENT_READER_END_WITH_ERROR; }

  static void inhaltFreigeben(void* inhalt) { delete static_cast<Bytes*>(inhalt); }

  // Ein Stück eines Ausschnitts; scheitert es, schließt MHD die Verbindung, der Inhalt bleibt kurz.
  static ssize_t stueckLesen(void* sendung, uint64_t, char* ziel, size_t max) {
    auto n = static_cast<Sendung*>(sendung)->lesen(reinterpret_cast<std::uint8_t*>(ziel), max);
    if (!n || *n == 0) return MHD_CONTENT_READER_END_WITH_ERROR;
    return static_cast<ssize_t>(*n);
  }

  static void sendungFreigeben(void* sendung) { delete static_cast<Sendung*>(sendung); }

  // Antwort für einen Ausschnitt. Scheitert schon das erste Stück, wird `antwort` zu 500 mit der
  // Meldung (nichts ist gesendet) und das Ergebnis nullptr.
  static MHD_Response* ausAusschnitt(Antwort& antwort) {
    const Ausschnitt a = antwort.ausschnitt;
    // Eine lokale Datei geht nicht mit sendfile hinaus: schrumpft sie währenddessen, liefert
    // sendfile immer wieder 0 und libmicrohttpd versucht es ohne Ende. Gelesen wird darum direkt
    // in den Puffer der Antwort; ein zu kurzes Lesen beendet die Verbindung.
    if (const auto* datei = dynamic_cast<const DateiQuelle*>(a.quelle.get())) {
      if (auto ok = datei->sendenPruefen(a.offset, a.laenge); !ok) {
        antwort = fehlerAntwort(500, ok.error());
        return nullptr;
      }
    }
    auto sendung = Sendung::beginnen(a);
    if (!sendung) {
      antwort = fehlerAntwort(500, sendung.error());
      return nullptr;
    }
    Sendung* s = sendung->release();
    MHD_Response* r = MHD_create_response_from_callback(a.laenge, kStueck, &stueckLesen, s, &sendungFreigeben);
    if (!r) delete s;
    return r;
  }

  static void verbindungMelden(void* cls, MHD_Connection* verbindung, void**, MHD_ConnectionNotificationCode was) {
    auto& waechter = *static_cast<HttpDienst*>(cls)->waechter_;
    if (was == MHD_CONNECTION_NOTIFY_CLOSED) {
      waechter.geschlossen(verbindung);
      return;
    }
    const MHD_ConnectionInfo* info = MHD_get_connection_info(verbindung, MHD_CONNECTION_INFO_CONNECTION_FD);
    if (info) waechter.begonnen(verbindung, info->connect_fd);
  }

  static void anfrageFertig(void* cls, MHD_Connection* verbindung, void**, MHD_RequestTerminationCode) {
    static_cast<HttpDienst*>(cls)->waechter_->antwortFertig(verbindung);
  }

  static MHD_Result zugriff(void* cls, MHD_Connection* verbindung, const char* url, const char* methode,
                            const char*, const char*, size_t* hochgeladen, void** zustand) {
    // Erster Aufruf: nur die Köpfe sind da. Ein Anfrageinhalt wird verworfen.
    static int markierung;
    if (*zustand != &markierung) {
      *zustand = &markierung;
      static_cast<HttpDienst*>(cls)->waechter_->kopfDa(verbindung);
      return MHD_YES;
    }
    if (*hochgeladen != 0) {
      *hochgeladen = 0;
      return MHD_YES;
    }
    auto* dienst = static_cast<HttpDienst*>(cls);
    Anfrage anfrage;
    anfrage.methode = methode ? methode : "GET";
    anfrage.pfad = url ? url : "/";
    MHD_get_connection_values(verbindung, MHD_HEADER_KIND, &kopfSammeln, &anfrage.kopfzeilen);

    Antwort antwort;
    try {
      antwort = dienst->behandler_(anfrage);
    } catch (...) {
      antwort = ausnahmeAntwort(std::current_exception());
    }

    MHD_Response* r = nullptr;
    if (antwort.ausschnitt && anfrage.methode != "HEAD") {
      try {
        r = ausAusschnitt(antwort);
      } catch (...) {
        antwort = ausnahmeAntwort(std::current_exception());
      }
      if (!r && antwort.ausschnitt) return MHD_NO;  // kein Speicher für die Antwort: Verbindung zu
    }
    const std::string* laenge = antwort.kopf("Content-Length");
    if (r) {
      // der Inhalt kommt aus dem Ausschnitt
    } else if (anfrage.methode == "HEAD" && laenge && antwort.inhalt.empty()) {
      r = MHD_create_response_from_callback(std::stoull(*laenge), 4096, &nieGelesen, nullptr, nullptr);
    } else {
      auto* inhalt = new Bytes(std::move(antwort.inhalt));
      r = MHD_create_response_from_buffer_with_free_callback_cls(inhalt->size(), inhalt->data(),
                                                                 &inhaltFreigeben, inhalt);
    }
    if (!r) return MHD_NO;
    for (const auto& [name, wert] : antwort.kopfzeilen) {
      if (strcasecmp(name.c_str(), "Content-Length") == 0) continue;  // setzt MHD aus der Länge
      MHD_add_response_header(r, name.c_str(), wert.c_str());
    }
    const MHD_Result ok = MHD_queue_response(verbindung, static_cast<unsigned>(antwort.status), r);
    MHD_destroy_response(r);
    return ok;
  }
};

HttpDienst::HttpDienst(Behandler b) : behandler_(std::move(b)) {}

Ergebnis<std::unique_ptr<HttpDienst>> HttpDienst::starten(std::uint16_t port, Behandler behandler, HttpGrenzen grenzen) {
  std::unique_ptr<HttpDienst> dienst(new HttpDienst(std::move(behandler)));
  dienst->waechter_ = std::make_unique<KopfWaechter>(grenzen.kopfFrist, grenzen.kopfWartendeHoechstens);
  sockaddr_in adresse{};
  adresse.sin_family = AF_INET;
  adresse.sin_port = htons(port);
  adresse.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // poll statt select: auch Deskriptoren über 1023 sind bedienbar. Die Ruhezeit von 120 s gilt für
  // stockende Antworten; den Kopf begrenzt der Wächter.
  dienst->daemon_ = MHD_start_daemon(
      MHD_USE_THREAD_PER_CONNECTION | MHD_USE_POLL_INTERNAL_THREAD, 0, nullptr, nullptr,
      &HttpDienstZugang::zugriff, dienst.get(), MHD_OPTION_SOCK_ADDR, &adresse,
      MHD_OPTION_UNESCAPE_CALLBACK, &HttpDienstZugang::nichtDekodieren, nullptr,
      MHD_OPTION_NOTIFY_CONNECTION, &HttpDienstZugang::verbindungMelden, dienst.get(),
      MHD_OPTION_NOTIFY_COMPLETED, &HttpDienstZugang::anfrageFertig, dienst.get(),
      MHD_OPTION_CONNECTION_TIMEOUT, 120u, MHD_OPTION_CONNECTION_LIMIT, 512u, MHD_OPTION_END);
  if (!dienst->daemon_)
    return fehler("HTTP-Dienst kann auf 127.0.0.1:" + std::to_string(port) + " nicht starten");
  const MHD_DaemonInfo* info = MHD_get_daemon_info(dienst->daemon_, MHD_DAEMON_INFO_BIND_PORT);
  dienst->port_ = info ? info->port : port;
  return dienst;
}

HttpDienst::~HttpDienst() {
  if (daemon_) MHD_stop_daemon(daemon_);
}

}  // namespace vl
