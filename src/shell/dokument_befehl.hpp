// dokument_befehl.hpp – die Befehle vl_dokument_speichern und vl_tabelle_speichern: Ziel wählen, im Hintergrund schreiben.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "befehle.hpp"
#include "projektplatz.hpp"

namespace vl::shell {

struct SpeicherDialog {
  std::string titel;
  std::string name;     // vorgeschlagener Dateiname
  bool pdfFilter = false;
  std::string ordner;   // Startordner; leer: das System wählt
};

// Was der Befehl vom Fenstersystem und vom Kern braucht; die App gibt die echten Dienste,
// Tests eigene.
struct DokumentDienste {
  // Auf der Hauptschleife; `fertig` bekommt den gewählten Pfad oder nichts (abgebrochen).
  std::function<void(const SpeicherDialog&, std::function<void(std::optional<std::string>)>)> dialog;
  // Blockierende Arbeit abseits der Hauptschleife.
  std::function<void(std::function<void()>)> hintergrund;
  std::function<std::shared_ptr<const Projekt>()> projekt;
  // Umgebungsvariablen (VL_TEST_SPEICHERN_ORDNER, USERPROFILE, HOME).
  std::function<std::optional<std::string>(const char*)> umgebung;
};

Befehl dokumentSpeichernBefehl(DokumentDienste dienste);
// vl_tabelle_speichern: derselbe Weg für einen Text der Seite (die Tabelle der Feststellungen); er
// schreibt nur diesen Text.
Befehl tabelleSpeichernBefehl(DokumentDienste dienste);

}  // namespace vl::shell
