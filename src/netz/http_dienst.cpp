// http_dienst.cpp – Anbindung an libmicrohttpd, ein Thread je Verbindung.
#include "http_dienst.hpp"

#include <arpa/inet.h>
#include <microhttpd.h>
#include <netinet/in.h>

#include <cstring>

namespace vl {

struct HttpDienstZugang {
  static MHD_Result kopfSammeln(void* ziel, MHD_ValueKind, const char* name, const char* wert) {
    static_cast<Kopfzeilen*>(ziel)->emplace_back(name ? name : "", wert ? wert : "");
    return MHD_YES;
  }

  // Pfade bleiben prozentkodiert; dekodiert wird erst dort, wo die Bedeutung feststeht.
  static size_t nichtDekodieren(void*, MHD_Connection*, char* s) { return std::strlen(s); }

  static ssize_t nieGelesen(void*, uint64_t, char*, size_t) { return MHD_CONTENT_READER_END_WITH_ERROR; }

  static void inhaltFreigeben(void* inhalt) { delete static_cast<Bytes*>(inhalt); }

  static MHD_Result zugriff(void* cls, MHD_Connection* verbindung, const char* url, const char* methode,
                            const char*, const char*, size_t* hochgeladen, void** zustand) {
    // Erster Aufruf: nur die Köpfe sind da. Ein Anfrageinhalt wird verworfen.
    static int markierung;
    if (*zustand != &markierung) {
      *zustand = &markierung;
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
    const std::string* laenge = antwort.kopf("Content-Length");
    if (anfrage.methode == "HEAD" && laenge && antwort.inhalt.empty()) {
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

Ergebnis<std::unique_ptr<HttpDienst>> HttpDienst::starten(std::uint16_t port, Behandler behandler) {
  std::unique_ptr<HttpDienst> dienst(new HttpDienst(std::move(behandler)));
  sockaddr_in adresse{};
  adresse.sin_family = AF_INET;
  adresse.sin_port = htons(port);
  adresse.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  dienst->daemon_ = MHD_start_daemon(
      MHD_USE_THREAD_PER_CONNECTION | MHD_USE_INTERNAL_POLLING_THREAD, 0, nullptr, nullptr,
      &HttpDienstZugang::zugriff, dienst.get(), MHD_OPTION_SOCK_ADDR, &adresse,
      MHD_OPTION_UNESCAPE_CALLBACK, &HttpDienstZugang::nichtDekodieren, nullptr,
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
