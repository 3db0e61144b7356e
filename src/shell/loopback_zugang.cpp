// loopback_zugang.cpp – Zugangsregel, dann der Lesedienst, freigegeben für die Seite der App.
#include "loopback_zugang.hpp"

namespace vl::shell {

// Puts the access rule in front of the read service and releases answers for the page's origin.
// The two direct methods pass on the request that zugang_ returns, not the original; a refusal
// gets the same origin release.
Ergebnis<std::unique_ptr<HttpDienst>> LoopbackZugang::starten() {
  return zugang_.starten(0, [this](const Anfrage& a) { return herkunftFreigeben(lesedienst_.beschreiben(a), seitenHerkunft_); });
}

Antwort LoopbackZugang::beschreiben(const Anfrage& anfrage) const {
  const auto weiter = zugang_.durchlassen(anfrage);
  return herkunftFreigeben(weiter ? lesedienst_.beschreiben(*weiter) : abgewiesen(), seitenHerkunft_);
}

Antwort LoopbackZugang::beantworten(const Anfrage& anfrage) const {
  const auto weiter = zugang_.durchlassen(anfrage);
  return herkunftFreigeben(weiter ? lesedienst_.beantworten(*weiter) : abgewiesen(), seitenHerkunft_);
}

}  // namespace vl::shell
