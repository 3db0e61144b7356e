// kontext.hpp – der Anwendungskontext: feste Konfiguration, Befehlszeile, Brückenskript, Zugangsschlüssel.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ergebnis.hpp"
#include "fassung.hpp"
#include "update_dienst.hpp"

namespace vl::shell {

// Baueinstellungen VL_UPDATE_ENDPUNKT und VL_UPDATE_SCHLUESSEL.
std::string_view eingestellterUpdateEndpunkt();
std::string_view eingestellterUpdateSchluessel();

struct Konfiguration {
  std::string produkt = "Velorin Viewer";
  std::string version = std::string(kFassung);
  std::string beschreibung = "Velorin Viewer – .vl3d-Projektdateien offline ansehen";
  std::string paket = "velorin-viewer";
  int breite = 1400, hoehe = 900;
  int minBreite = 700, minHoehe = 500;
  std::string seitenSchema = "vlapp";
  std::string seitenHerkunft = "vlapp://localhost/";
  std::string startSeite = "vlapp://localhost/index.html";
  std::string updateEndpunkt = std::string(eingestellterUpdateEndpunkt());
  std::string updateSchluessel = std::string(eingestellterUpdateSchluessel());  // Base64 der Schlüsseldatei
};

struct Kontext {
  Konfiguration konfiguration;
  std::vector<std::string> argumente;  // nach dem Programmnamen, als Text
  std::optional<std::string> rohStartPfad;  // Pfad des Startarguments Byte für Byte, wenn er kein UTF-8 ist
  std::string zugangsSchluessel;       // 128 Bit zufällig, hexadezimal: erster Pfadteil des Loopback-Dienstes
  std::string_view brueckeSkript;
  std::string brueckeHash;             // CSP-Quelle, beim Bau berechnet
  bool automation = false;             // Schalter --automation: WebDriver darf steuern
  bool konsole = false;                // VL_TEST_KONSOLE=1
};

// Wonach die Aktualisierung fragt und womit sie vergleicht: Endpunkt, Schlüssel und die eigene Fassung.
UpdateEinstellungen updateEinstellungen(const Konfiguration& k);

// Baut den Kontext; läuft beim Start auf dem Thread mit 8 MiB Stapel.
Ergebnis<Kontext> kontextBauen(std::vector<std::string> argumente);

// Die Herkunft der Seite, wie ein Browser sie im Kopf „Origin“ nennt: ohne abschließendes „/“.
std::string seitenUrsprung(const Konfiguration& k);

}  // namespace vl::shell
