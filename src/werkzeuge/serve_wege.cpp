// serve_wege.cpp – Zuordnung der Pfade von vl-serve.
#include "serve_wege.hpp"

namespace vl {

HttpDienst::Behandler serveWege(const Lesedienst& lesedienst) {
  return [&lesedienst](const Anfrage& anfrage) {
    if (anfrage.pfad.starts_with("/vl/")) {
      Anfrage weiter = anfrage;
      weiter.pfad = anfrage.pfad.substr(3);
      return lesedienst.beantworten(weiter);
    }
    return fehlerAntwort(404, "Unbekannte Adresse");
  };
}

}  // namespace vl
