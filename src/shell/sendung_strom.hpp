// sendung_strom.hpp – eine Sendung als GInputStream, aus dem die Web-Ansicht den Inhalt einer Antwort liest.
#pragma once

#include <gio/gio.h>

#include <memory>

#include "ausschnitt.hpp"

namespace vl::shell {

// Der Strom liest die Sendung Stück für Stück, wenn WebKit danach fragt (auf einem Thread des
// GIO-Pools, nie auf der Hauptschleife); eine Meldung der Sendung wird zum GError, und WebKit
// bricht die Antwort ab. Gehört dem Aufrufer (g_object_unref).
GInputStream* sendungAlsStrom(std::unique_ptr<Sendung> sendung);

}  // namespace vl::shell
