// serve_wege.hpp – Wege von vl-serve: der Lesedienst unter /vl/.
#pragma once

#include "http_dienst.hpp"
#include "lesedienst.hpp"

namespace vl {

// Ordnet eine HTTP-Anfrage dem Lesedienst zu (Pfade unter /vl/); alles andere
// ist eine unbekannte Adresse.
HttpDienst::Behandler serveWege(const Lesedienst& lesedienst);

}  // namespace vl
