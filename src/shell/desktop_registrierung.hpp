// desktop_registrierung.hpp – velorin-viewer --registrieren / --abmelden: Dateityp .vl3d, Links velorin:
// und Symbol für den angemeldeten Benutzer, ohne root, mit dieser Programmdatei als Befehl.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "ergebnis.hpp"

namespace vl::shell {

inline constexpr std::string_view kAppKennung = "de.velorin.Viewer";

// Was das Paket installiert und die Anmeldung beim Benutzer schreibt (aus paket/, beim Bau eingebettet).
struct DesktopDateien {
  std::string_view desktopEintrag;  // mit „Exec=velorin-viewer %u“
  std::string_view mimeTyp;         // shared-mime-info: application/x-vl3d
  std::vector<std::pair<int, Bytes>> symbole;  // Kantenlänge in Pixeln → PNG
};
DesktopDateien eingebetteteDesktopDateien();

// Der Wert von Exec für `programm`: immer in Anführungszeichen, damit Leerzeichen und Sonderzeichen
// ein Argument bleiben; scheitert an Pfaden, die eine Desktop-Datei nicht nennen kann (kein UTF-8,
// Steuerzeichen).
Ergebnis<std::string> execWert(const std::string& programm);

// Der Desktop-Eintrag mit Exec auf `programm`.
Ergebnis<std::string> desktopEintragFuer(std::string_view vorlage, const std::string& programm);

// Die Dateien der Anmeldung, relativ zum Datenordner des Benutzers.
std::vector<std::pair<std::string, std::string>> anmeldungsDateien(const DesktopDateien& dateien,
                                                                   const std::string& desktopEintrag);

// Ruft ein Hilfsprogramm des Desktops (Cache erneuern) auf, wie hilfsprogrammAufrufen in plattform.hpp.
using ProgrammAufruf = std::function<std::optional<int>(const std::vector<std::string>&)>;

// Jede Zeile sagt, was geschah; scheitert mit einer Meldung.
using Ausgabe = std::function<void(const std::string&)>;
Ergebnis<void> registrieren(const std::string& datenOrdner, const std::string& programm, const DesktopDateien& dateien,
                            const ProgrammAufruf& aufruf, const Ausgabe& ausgabe);
Ergebnis<void> abmelden(const std::string& datenOrdner, const ProgrammAufruf& aufruf, const Ausgabe& ausgabe);

// $XDG_DATA_HOME, wenn absolut, sonst $HOME/.local/share.
Ergebnis<std::string> datenOrdnerDesBenutzers(const std::function<std::optional<std::string>(const char*)>& umgebung);

}  // namespace vl::shell
