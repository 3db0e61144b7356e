// vl-serve – stellt Seite und Lesedienst für ein Projekt unter http://127.0.0.1:PORT/SCHLUESSEL/ bereit.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "bereich.hpp"
#include "hilfe_schalter.hpp"
#include "http_dienst.hpp"
#include "isybau_oeffnen.hpp"
#include "lesedienst.hpp"
#include "serve_wege.hpp"
#include "start_argument.hpp"
#include "utf8.hpp"
#include "zugang.hpp"

namespace {
constexpr const char* kAufruf = "Aufruf: vl-serve [--port N] PROJEKTDATEI|file://-URI|LINK|AUSTAUSCH.xml\n";
}  // namespace

int main(int argc, char** argv) {
  if (vl::hilfeGegeben(argc, argv, kAufruf,
                       "Stellt die Viewer-Seite und den Lesedienst für das Projekt auf 127.0.0.1 bereit und gibt die\n"
                       "Adresse aus, sobald er lauscht; mit #app angehängt öffnet sie das Projekt in jedem Browser.\n"
                       "  --port N  lauscht auf Port N (ohne: der Port, den das System wählt)\n",
                       std::cout))
    return 0;
  std::uint16_t port = 0;
  // Ohne „--port N“ liest sich der Rest wie die Befehlszeile der App: eine file://-URI als Pfad,
  // ein Pfad, der kein UTF-8 ist, Byte für Byte.
  std::vector<const char*> rest{argv[0]};
  for (int i = 1; i < argc; ++i) {
    if (std::string_view(argv[i]) == "--port" && i + 1 < argc) {
      const auto zahl = vl::dezimalLesen(argv[++i]);
      if (!zahl || *zahl > 65535) {
        std::cerr << "Ungültiger Port: " << vl::utf8Bereinigt(argv[i]) << "\n";
        return 2;
      }
      port = static_cast<std::uint16_t>(*zahl);
    } else {
      rest.push_back(argv[i]);
    }
  }
  const auto start = vl::startArgumente(static_cast<int>(rest.size()), rest.data());
  const std::vector<std::string>& projektArgumente = start.text;
  if (!vl::gewuenschteQuelle(projektArgumente)) {
    std::cerr << kAufruf;
    return 2;
  }

  // Die Signale werden synchron erwartet, damit der Dienst sauber endet.
  sigset_t signale;
  sigemptyset(&signale);
  sigaddset(&signale, SIGINT);
  sigaddset(&signale, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &signale, nullptr);

  static std::mutex ausgabe;
  vl::Projektplatz platz(vl::mitRohemStartPfad(projektArgumente, start.rohPfad,
                                               vl::imp::oeffnerMitImport([](const std::string& zeile) {
                                                 std::lock_guard lock(ausgabe);
                                                 std::cerr << zeile << std::endl;
                                               })));
  vl::Lesedienst lesedienst(platz, projektArgumente);
  const auto schluessel = vl::zufallsSchluessel();
  if (!schluessel) {
    std::cerr << schluessel.error() << "\n";
    return 1;
  }
  vl::Zugang zugang(*schluessel);
  auto dienst = zugang.starten(port, vl::serveWege(lesedienst));
  if (!dienst) {
    std::cerr << dienst.error() << "\n";
    return 1;
  }
  std::cout << zugang.basis() << std::endl;
  // Eine XML-Datei (ISYBAU, DWA-M 150) wird gleich umgewandelt, nicht erst bei der ersten Anfrage der
  // Seite; die Anfragen warten darauf wie auf jedes Öffnen. Lehnt der Import sie ab, steht seine Meldung hier.
  if (vl::imp::gehtAnDenImport(*vl::gewuenschteQuelle(projektArgumente))) {
    std::thread([&platz, projektArgumente] {
      // Keine Ausnahme verlässt den Thread: sie würde den Dienst beenden.
      std::string meldung;
      try {
        const auto projekt = platz.aktuell(projektArgumente);
        if (projekt && !projekt->ausgang) meldung = projekt->ausgang.error();
      } catch (...) {
        meldung = vl::ausnahmeText(std::current_exception());
      }
      std::lock_guard lock(ausgabe);
      if (!meldung.empty()) std::cerr << meldung << std::endl;
    }).detach();
  }
  int signal = 0;
  sigwait(&signale, &signal);
  // Beendet heißt beendet, auch mitten im Umwandeln: nichts wartet auf laufende Anfragen.
  std::fflush(nullptr);
  std::_Exit(0);
}
