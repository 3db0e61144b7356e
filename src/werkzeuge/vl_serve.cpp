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
#include "hilfe_schalter.hpp"
#include "http_dienst.hpp"
#include "isybau_import.hpp"
#include "isybau_oeffnen.hpp"
#include "lesedienst.hpp"
#include "serve_wege.hpp"

namespace {
constexpr const char* kAufruf = "Aufruf: vl-serve [--port N] PROJEKTDATEI|LINK|ISYBAU.xml\n";
}  // namespace

int main(int argc, char** argv) {
  if (vl::hilfeVerlangt(argc, argv)) {
    std::cout << kAufruf
              << "Stellt die Viewer-Seite und den Lesedienst für das Projekt auf 127.0.0.1 bereit und gibt die\n"
                 "Adresse aus, sobald er lauscht; mit #app angehängt öffnet sie das Projekt in jedem Browser.\n"
                 "  --port N  lauscht auf Port N (ohne: der Port, den das System wählt)\n";
    return 0;
  }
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
  // Eine ISYBAU-Datei wird gleich umgewandelt, nicht erst bei der ersten Anfrage der Seite; die
  // Anfragen warten darauf wie auf jedes Öffnen.
  if (vl::imp::istIsybauDatei(*vl::gewuenschteQuelle(projektArgumente))) {
    std::thread([&platz, projektArgumente] {
      const auto projekt = platz.aktuell(projektArgumente);
      std::lock_guard lock(ausgabe);
      if (projekt && !projekt->ausgang) std::cerr << projekt->ausgang.error() << std::endl;
    }).detach();
  }
  int signal = 0;
  sigwait(&signale, &signal);
  // Beendet heißt beendet, auch mitten im Umwandeln: nichts wartet auf laufende Anfragen.
  std::fflush(nullptr);
  std::_Exit(0);
}
