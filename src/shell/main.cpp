// velorin-viewer – das Programm: Kontext auf einem Thread mit 8 MiB Stapel, dann Fenster und Hauptschleife;
// mit --registrieren oder --abmelden allein nur die Anmeldung beim Desktop des Benutzers, mit --help der Aufruf.
#include <cstdio>
#include <cstdlib>
#include <optional>

#include "app.hpp"
#include "desktop_registrierung.hpp"
#include "kontext.hpp"
#include "plattform.hpp"
#include "start_argument.hpp"

namespace {
// Picks one of three paths from the command line: print the usage, change the desktop
// registration, or open the window. The window path runs in strict order: read the arguments,
// build the context on a thread with a large stack, build the app from it, then run until the
// window closes. Registration failures end with 1, failures before the window opens with
// kStartAbbruch.
constexpr std::size_t kKontextStapel = 8388608;  // 8 MiB
constexpr int kStartAbbruch = 101;

constexpr const char* kAufruf =
    "Aufruf: velorin-viewer [PROJEKTDATEI.vl3d | EXPORT.xml | velorin://oeffnen?url=…]\n"
    "        velorin-viewer --registrieren | --abmelden\n"
    "Öffnet die Projektdatei, die ISYBAU-XML-Datei oder den Ordovan-Link in einem Fenster; ohne Argument\n"
    "zeigt es die Startseite. Weitere Schalter werden übergangen.\n"
    "  --registrieren  meldet das Programm beim Desktop des Benutzers an (.vl3d-Dateien und Links velorin:)\n"
    "  --abmelden      nimmt diese Anmeldung zurück\n"
    "  -h, --help      zeigt diesen Aufruf\n";

// --registrieren und --abmelden brauchen keine Anzeige; sie enden mit 0 oder mit Meldung und 1.
int desktopAnmeldung(bool anmelden) {
  using namespace vl::shell;
  const auto ausgabe = [](const std::string& zeile) { std::printf("%s\n", zeile.c_str()); };
  const auto aufruf = [](const std::vector<std::string>& argumente) { return hilfsprogrammAufrufen(argumente); };
  auto daten = datenOrdnerDesBenutzers(&umgebungLesen);
  // Starts out as success and holds the first error from then on; the steps below run only while
  // it is still good, so one report at the end serves both directions.
  vl::Ergebnis<void> ok;
  if (!daten) ok = vl::fehler(daten.error());
  if (ok && anmelden) {
    const auto programm = programmPfad();
    if (!programm) ok = vl::fehler(programm.error());
    else {
      auto dateien = eingebetteteDesktopDateien();
      // The icons come from the platform layer, not from the embedded desktop files, so they are
      // added before registering.
      dateien.symbole = programmSymbole();
      ok = registrieren(*daten, *programm, dateien, aufruf, ausgabe);
      if (ok) ausgabe("Angemeldet: .vl3d-Dateien und Links velorin: öffnen " + *programm);
    }
  } else if (ok) {
    ok = abmelden(*daten, aufruf, ausgabe);
    if (ok) ausgabe("Abgemeldet.");
  }
  if (!ok) {
    std::fprintf(stderr, "Velorin Viewer: %s %s\n", anmelden ? "Anmelden fehlgeschlagen:" : "Abmelden fehlgeschlagen:",
                 ok.error().c_str());
    return 1;
  }
  return 0;
}
}  // namespace

int main(int argc, char** argv) {
  switch (vl::aufrufArt(argc, argv)) {
    case vl::Aufruf::hilfe:
      std::fputs(kAufruf, stdout);
      return 0;
    case vl::Aufruf::registrieren:
      return desktopAnmeldung(true);
    case vl::Aufruf::abmelden:
      return desktopAnmeldung(false);
    case vl::Aufruf::fenster:
      break;
  }

  auto start = vl::startArgumente(argc, argv);
  // Empty until the lambda fills it on the other thread. Capturing by reference works because
  // mitStapelAusfuehren waits for that thread to finish.
  std::optional<vl::Ergebnis<vl::shell::Kontext>> kontext;
  if (!vl::shell::mitStapelAusfuehren(kKontextStapel, [&] { kontext = vl::shell::kontextBauen(std::move(start.text)); })) {
    std::fputs("unable to create thread with 8MiB stack\n", stderr);
    return kStartAbbruch;
  }
  // Two layers: the optional is filled once the thread has run, while the result inside it may
  // still carry an error from kontextBauen.
  if (!*kontext) {
    std::fprintf(stderr, "Velorin Viewer: %s\n", kontext->error().c_str());
    return kStartAbbruch;
  }
  (*kontext)->rohStartPfad = std::move(start.rohPfad);

  // Moves the context out, so kontext must not be read after this. The raw start path has to be
  // set before it.
  auto app = vl::shell::App::bauen(std::move(**kontext));
  if (!app) {
    std::fprintf(stderr, "Velorin Viewer konnte nicht gestartet werden: %s\n", app.error().c_str());
    return kStartAbbruch;
  }
  (*app)->ausfuehren();

  // Geschlossen heißt beendet, auch mitten in einer Anfrage: keine Aufräumarbeit, auf die
  // noch laufende Threads warten müssten.
  std::fflush(nullptr);
  // Skips destructors and exit handlers and does not flush stdio itself, which is why the flush
  // comes first.
  std::_Exit(0);
}
