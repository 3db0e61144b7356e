// plattform.hpp – was die Shell vom Fenstersystem braucht: ein Fenster mit Web-Ansicht,
// eigene Schemata, den Befehlskanal der Brücke und die Hauptschleife. Unter Linux steht
// GTK/WebKitGTK dahinter (gtk_fenster.cpp); ein Windows-Backend setzt dieselben Funktionen um.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "ergebnis.hpp"
#include "lesedienst.hpp"
#include "update_dienst.hpp"

namespace vl::shell {

// Nimmt genau eine Antwort entgegen, von jedem Thread aus. Trägt sie einen Ausschnitt, liest der
// Antworter dessen erstes Stück sofort: solche Antworten nie von der Hauptschleife aus geben.
using Antworter = std::function<void(Antwort)>;
using SchemaBehandler = std::function<void(Anfrage, Antworter)>;

// Ergebnis eines Befehls: JSON-Text oder die Meldung, mit der das Versprechen der Seite abgelehnt wird.
using BefehlsAntworter = std::function<void(Ergebnis<std::string>)>;
using BefehlsBehandler = std::function<void(std::string nachricht, BefehlsAntworter)>;

struct Schema {
  std::string name;
  SchemaBehandler behandler;
};

struct FensterAufbau {
  std::string titel;
  int breite = 0, hoehe = 0;        // anfängliche Innengröße
  int minBreite = 0, minHoehe = 0;  // kleinste Innengröße
  std::string datenOrdner;          // Name des Ordners für Website-Daten im Datenordner des Benutzers
  std::vector<Schema> schemata;     // sichere Herkünfte mit CORS
  std::vector<std::string> startSkripte;  // vor jedem Skript der Seite, nur im obersten Rahmen
  std::string befehlsKanal;         // window.webkit.messageHandlers.<kanal>
  BefehlsBehandler befehle;
  // Die Dateien, die der Nutzer gerade im Dateidialog der Seite gewählt oder auf sie gezogen hat (Pfade).
  std::function<void(std::vector<std::string>)> dateienGegeben;
  std::string startAdresse;
  // Nur Adressen mit diesem Anfang darf das Fenster laden, und nur dort gibt es die Brücke:
  // eine fremde Seite im Fenster bekäme sonst den Befehlskanal.
  std::string seitenHerkunft;
  bool automation = false;  // WebDriver darf das Fenster steuern
  bool konsole = false;     // Konsole der Seite auf stdout (Diagnose in Tests)
};

class Fenster {
 public:
  virtual ~Fenster() = default;
  // Nur auf der Hauptschleife.
  virtual void titelSetzen(const std::string& titel) = 0;
  // Läuft, bis das Fenster geschlossen wird.
  virtual void ausfuehren() = 0;
};

// Verbindet mit dem Fenstersystem; scheitert etwa ohne Anzeige. `programm` benennt das Programm
// gegenüber dem System (Fensterklasse), `anzeigeName` ist sein Name für Menschen.
Ergebnis<void> plattformStarten(const std::string& programm, const std::string& anzeigeName);

Ergebnis<std::unique_ptr<Fenster>> fensterErstellen(FensterAufbau aufbau);

// Der einzige Weg anderer Threads zum Fenster: `f` läuft auf der Hauptschleife.
void aufHauptschleife(std::function<void()> f);

struct SpeicherDialog;
// Speicherdialog des Systems, nur auf der Hauptschleife; `fertig` bekommt den Pfad oder nichts.
void speicherDialogZeigen(const SpeicherDialog& dialog, std::function<void(std::optional<std::string>)> fertig);

// Blockierende Arbeit auf dem Pool der Plattform, abseits der Hauptschleife.
void imHintergrund(std::function<void()> f);

// Eine Umgebungsvariable des Prozesses, wie das System sie liefert; nichts, wenn sie fehlt.
std::optional<std::string> umgebungLesen(const char* name);

// Pfad der laufenden Programmdatei.
Ergebnis<std::string> programmPfad();
// Die Argumente des Prozesses nach dem Programmnamen, Byte für Byte, wie er sie bekam.
Ergebnis<std::vector<std::string>> programmArgumente();
// Ein Update im Entstehen: unter Linux die neue Programmdatei, geladen in eine Teildatei neben der
// laufenden. Erst `einsetzen` (nach der Prüfung) sichert sie, macht sie ausführbar und benennt sie an
// den Platz des Programms; eine Teildatei, die nicht eingesetzt wurde, löscht der Destruktor.
class ProgrammTeil : public UpdateZiel {
 public:
  virtual Ergebnis<void> einsetzen() = 0;
};
Ergebnis<std::unique_ptr<ProgrammTeil>> programmTeilAnlegen(const std::string& pfad);
// Ob ein Update die Programmdatei `pfad` ersetzen kann: ihr Ordner ist für diesen Benutzer beschreibbar,
// und sie gehört keinem Paket der Paketverwaltung (gefragt wird dpkg-query mit dieser Datenbank).
bool programmErsetzbar(const std::string& pfad, const std::string& dpkgVerwaltung = "/var/lib/dpkg");
// Ein Hilfsprogramm mit Argumenten, über den Suchpfad und ohne Shell; seine Ausgabe verworfen, mit `still`
// auch seine Meldungen. Liefert den Exit-Code, nichts, wenn es nicht startet.
std::optional<int> hilfsprogrammAufrufen(const std::vector<std::string>& argumente, bool still = false);
// Ersetzt den laufenden Prozess durch `pfad` mit denselben Argumenten; kehrt nur bei einem Fehler zurück.
Ergebnis<void> programmNeuStarten(const std::string& pfad, const std::vector<std::string>& argumente);

// Das eingebettete Programmsymbol: Kantenlänge in Pixeln und PNG, jede Größe, die es gibt.
std::vector<std::pair<int, Bytes>> programmSymbole();

// Führt `f` auf einem eigenen Thread mit `stapel` Bytes Stapel aus und wartet darauf.
// false: der Thread ließ sich nicht anlegen.
bool mitStapelAusfuehren(std::size_t stapel, std::function<void()> f);

}  // namespace vl::shell
