// loopback_probe.cpp – der Loopback-Zugang der Shell ohne Fenster, für die Lastmessung: derselbe
// Lesedienst, Schlüssel und HTTP-Dienst wie in velorin-viewer. Gibt die Basisadresse aus und
// läuft bis SIGTERM. Aufruf: loopback_probe PROJEKTDATEI
#include <csignal>
#include <cstdio>
#include <pthread.h>

#include "kontext.hpp"
#include "loopback_zugang.hpp"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "Aufruf: loopback_probe PROJEKTDATEI\n");
    return 2;
  }
  sigset_t signale;
  sigemptyset(&signale);
  sigaddset(&signale, SIGINT);
  sigaddset(&signale, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &signale, nullptr);

  const auto schluessel = vl::zufallsSchluessel();
  if (!schluessel) {
    std::fprintf(stderr, "%s\n", schluessel.error().c_str());
    return 1;
  }
  vl::Projektplatz platz;
  const vl::Lesedienst lesedienst(platz, {argv[1]});
  vl::shell::LoopbackZugang zugang(lesedienst, *schluessel, vl::shell::seitenUrsprung({}));
  auto dienst = zugang.starten();
  if (!dienst) {
    std::fprintf(stderr, "%s\n", dienst.error().c_str());
    return 1;
  }
  std::printf("%s\n", zugang.basis().c_str());
  std::fflush(stdout);
  int signal = 0;
  sigwait(&signale, &signal);
  return 0;
}
