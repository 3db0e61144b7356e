// serve_wege.cpp – Zuordnung der Pfade von vl-serve.
#include "serve_wege.hpp"

#include "seite.hpp"
#include "zugang.hpp"

namespace vl {

HttpDienst::Behandler serveWege(const Lesedienst& lesedienst) {
  return [&lesedienst](const Anfrage& anfrage) {
    if (anfrage.pfad.empty()) return abgewiesen();
    if (anfrage.pfad.starts_with("/vl/")) {
      Anfrage weiter = anfrage;
      weiter.pfad = anfrage.pfad.substr(3);
      return lesedienst.beschreiben(weiter);
    }
    // Alles andere ist die Viewer-Seite, mit derselben Richtlinie wie in der App.
    return seitenAntwort(anfrage, std::string_view(anfrage.pfad).substr(1));
  };
}

}  // namespace vl
