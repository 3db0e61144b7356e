// ordovan_link.hpp – Ordovan-Link lesen und die Adresse der Projektdatei prüfen.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "ergebnis.hpp"

namespace vl {

// Was ein geprüfter Link trägt: die Adresse der Projektdatei, so wie der
// URL-Parser sie normalisiert zurückschreibt, und den Anzeigenamen des Projekts.
struct OrdovanLink {
  std::string adresse;
  std::string anzeigename;
};

// velorin://oeffnen?url=…&name=… . Jede verletzte Regel ergibt dieselbe Meldung
// (meldung::kFremderLink): die Regeln sind die Grenze dessen, wohin der Viewer
// Anfragen schickt, und sollen dem Aufrufer nichts über sich verraten.
Ergebnis<OrdovanLink> ordovanLinkLesen(std::string_view link);

// Prüft die Adresse einer Projektdatei: https zu localhost, 127.0.0.1 oder einem
// Host mit der Ordovan-Hostendung; http nur zu localhost und 127.0.0.1; Pfad unter
// „/api/vl3d/“. Liefert die normalisierte Adresse.
std::optional<std::string> ordovanAdresseGeprueft(std::string_view adresse);

// Ziel einer Weiterleitung von `aktuell` (einer geprüften Adresse) nach `location` (der Wert des
// Kopfes, auch relativ): die normalisierte Adresse, wenn sie den Regeln der Projektdatei genügt
// und Schema, Host und Port gleich bleiben. Sonst nichts: eine Weiterleitung darf nicht dorthin
// führen, wohin der Link selbst nicht dürfte, auch nicht zu einem anderen Namen derselben
// Maschine (localhost statt 127.0.0.1) oder einem anderen Dienst auf ihr.
std::optional<std::string> ordovanWeiterleitungGeprueft(std::string_view aktuell, std::string_view location);

// Die Hostendung der Ordovan-Server (Baueinstellung VL_ORDOVAN_HOSTENDUNG).
std::string_view ordovanHostendung();

// Formulardekodierung eines Query-Teils: „+“ wird zum Leerzeichen, „%XY“ zum
// Byte; ein „%“ ohne zwei Hexziffern bleibt stehen.
std::string formDekodiert(std::string_view text);

// Wert des ersten Parameters `schluessel` einer Query (ohne „?“), formdekodiert.
std::optional<std::string> queryParameter(std::string_view query, std::string_view schluessel);

// Anzeigename aus dem Parameter `name`: unverändert, wenn er etwas anderes als
// Leerraum enthält, sonst „Projekt.vl3d“.
std::string anzeigenameAusLink(const std::optional<std::string>& name);

namespace meldung {
inline constexpr const char* kFremderLink =
    "Dieser Link stammt nicht aus dem Ordovan und wird nicht geöffnet.";
inline constexpr const char* kFremdeWeiterleitung =
    "Der Ordovan leitet auf eine fremde Adresse weiter; gefolgt wird nur innerhalb desselben Servers "
    "unter /api/vl3d/.";
}  // namespace meldung

}  // namespace vl
