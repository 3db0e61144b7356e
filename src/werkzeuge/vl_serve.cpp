// vl-serve – stellt den Lesedienst für ein Projekt unter http://127.0.0.1:PORT/vl/ bereit.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "bereich.hpp"
#include "http_dienst.hpp"
#include "isybau_import.hpp"
#include "isybau_oeffnen.hpp"
#include "lesedienst.hpp"
#include "serve_wege.hpp"

int main(int argc, char** argv) {
  std::uint16_t port = 0;
  std::vector<std::string> projektArgumente;
  const auto argumente = vl::argumenteAlsText(argc, argv);
  for (std::size_t i = 0; i < argumente.size(); ++i) {
    if (argumente[i] == "--port" && i + 1 < argumente.size()) {
      const auto zahl = vl::dezimalLesen(argumente[++i]);
      if (!zahl || *zahl > 65535) {
        std::cerr << "Ungültiger Port: " << argumente[i] << "\n";
        return 2;
      }
      port = static_cast<std::uint16_t>(*zahl);
    } else {
      projektArgumente.push_back(argumente[i]);
    }
  }
  if (!vl::gewuenschteQuelle(projektArgumente)) {
    std::cerr << "Aufruf: vl-serve [--port N] PROJEKTDATEI|AUSTAUSCH.xml\n";
    return 2;
  }

  // Die Signale werden synchron erwartet, damit der Dienst sauber endet.
  sigset_t signale;
  sigemptyset(&signale);
  sigaddset(&signale, SIGINT);
  sigaddset(&signale, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &signale, nullptr);

  static std::mutex ausgabe;
  vl::Projektplatz platz(vl::imp::oeffnerMitImport([](const std::string& zeile) {
    std::lock_guard lock(ausgabe);
    std::cerr << zeile << std::endl;
  }));
  vl::Lesedienst lesedienst(platz, projektArgumente);
  auto dienst = vl::HttpDienst::starten(port, vl::serveWege(lesedienst));
  if (!dienst) {
    std::cerr << dienst.error() << "\n";
    return 1;
  }
  std::cout << "http://127.0.0.1:" << (*dienst)->port() << "/" << std::endl;
  // Eine Austauschdatei (ISYBAU, DWA-M 150) wird gleich umgewandelt, nicht erst bei der ersten Anfrage der Seite; die
  // Anfragen warten darauf wie auf jedes Öffnen.
  if (vl::imp::istAustauschDatei(*vl::gewuenschteQuelle(projektArgumente))) {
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
