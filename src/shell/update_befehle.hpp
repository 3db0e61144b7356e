// update_befehle.hpp – vl_update_pruefen, vl_update_installieren und vl_update_stand.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "befehle.hpp"
#include "plattform.hpp"
#include "update_dienst.hpp"
#include "update_platz.hpp"

namespace vl::shell {

// Was die Befehle vom Prozess brauchen; die App gibt die echten Dienste, Tests eigene.
struct UpdateDienste {
  UpdateEinstellungen einstellungen;  // eingestellter Endpunkt, Schlüssel und laufende Version
  UpdatePlatz* platz = nullptr;
  std::function<void(std::function<void()>)> hintergrund;
  // Umgebungsvariablen (VL_UPDATE_URL, VL_UPDATE_NUR_LADEN).
  std::function<std::optional<std::string>(const char*)> umgebung;
  // Legt die Teildatei an, in die das Update geladen wird; nach der Prüfung setzt sie die neue
  // Fassung ein, dann startet `neuStarten` sie und kehrt nur bei einem Fehler zurück.
  std::function<Ergebnis<std::unique_ptr<ProgrammTeil>>()> teilAnlegen;
  std::function<Ergebnis<void>()> neuStarten;
  // false, wo das Programm seine Datei nicht ersetzen kann oder darf (Paketinstallation): dann bietet
  // die Prüfung nichts an, neue Fassungen kommen über die Paketverwaltung. Fehlt sie, gilt true.
  std::function<bool()> ersetzbar;
};

// Die echten Dienste: Platz und Umgebung des Prozesses, die neue Programmdatei neben der
// laufenden und ein Neustart mit denselben Argumenten (Byte für Byte, wie der Prozess sie bekam).
UpdateDienste updateDiensteDesProzesses(UpdateEinstellungen einstellungen,
                                        std::function<void(std::function<void()>)> hintergrund);

std::vector<Befehl> updateBefehle(UpdateDienste dienste);

namespace meldung {
inline constexpr const char* kKeinUpdateBereit = "Es liegt kein Update bereit – bitte das Programm neu starten.";
inline constexpr const char* kNichtGeladen = "Das Update konnte nicht geladen oder nicht bestätigt werden: ";
inline constexpr const char* kNichtInstalliert = "Das Update konnte nicht installiert werden: ";
}  // namespace meldung

}  // namespace vl::shell
