// serve_wege.hpp – Wege von vl-serve: die Seite unter /, der Lesedienst unter /vl/.
#pragma once

#include "http_dienst.hpp"
#include "lesedienst.hpp"

namespace vl {

// Pfade unter /vl/ gehen an den Lesedienst, alle anderen an die Viewer-Seite.
HttpDienst::Behandler serveWege(const Lesedienst& lesedienst);

}  // namespace vl
