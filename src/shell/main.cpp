// velorin-viewer – das Programm: Kontext auf einem Thread mit 8 MiB Stapel, dann Fenster und Hauptschleife.
#include <cstdio>
#include <cstdlib>
#include <optional>

#include "app.hpp"
#include "kontext.hpp"
#include "plattform.hpp"
#include "projektplatz.hpp"

namespace {
constexpr std::size_t kKontextStapel = 8388608;  // 8 MiB
constexpr int kStartAbbruch = 101;
}  // namespace

int main(int argc, char** argv) {
  auto argumente = vl::argumenteAlsText(argc, argv);
  std::optional<vl::Ergebnis<vl::shell::Kontext>> kontext;
  if (!vl::shell::mitStapelAusfuehren(kKontextStapel, [&] { kontext = vl::shell::kontextBauen(std::move(argumente)); })) {
    std::fputs("unable to create thread with 8MiB stack\n", stderr);
    return kStartAbbruch;
  }
  if (!*kontext) {
    std::fprintf(stderr, "Velorin Viewer: %s\n", kontext->error().c_str());
    return kStartAbbruch;
  }

  auto app = vl::shell::App::bauen(std::move(**kontext));
  if (!app) {
    std::fprintf(stderr, "Velorin Viewer konnte nicht gestartet werden: %s\n", app.error().c_str());
    return kStartAbbruch;
  }
  (*app)->ausfuehren();

  // Geschlossen heißt beendet, auch mitten in einer Anfrage: keine Aufräumarbeit, auf die
  // noch laufende Threads warten müssten.
  std::fflush(nullptr);
  std::_Exit(0);
}
