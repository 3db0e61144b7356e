// serve_wege.hpp – Wege von vl-serve unter dem Schlüssel: die Seite unter /, der Lesedienst unter /vl/.
#pragma once

#include "http_dienst.hpp"
#include "lesedienst.hpp"

namespace vl {

// Bekommt den Pfad nach dem Schlüssel (Zugang::durchlassen). Pfade unter /vl/ gehen an den
// Lesedienst, alle anderen an die Viewer-Seite; ohne „/“ nach dem Schlüssel fände die Seite ihre
// Dateien nicht und ist darum unbekannt.
HttpDienst::Behandler serveWege(const Lesedienst& lesedienst);

}  // namespace vl
