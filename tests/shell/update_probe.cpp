// update_probe.cpp – ein kleines Programm für den Installationstest: die alte Fassung prüft und
// installiert über die echten Aktualisierungsbefehle (ohne Fenster), die neue meldet sich nur.
// Ausgabe je Schritt eine Zeile; die Prozessnummer zeigt, dass die neue Fassung denselben Prozess übernimmt.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <future>
#include <string>
#include <thread>

#ifndef VL_PROBE_NEU
#include "befehle.hpp"
#include "update_befehle.hpp"
#endif

namespace {

void zeile(const std::string& text) {
  std::fputs((text + "\n").c_str(), stdout);
  std::fflush(stdout);
}

std::string kopf(const char* fassung, int argc, char** argv) {
  std::string z = std::string(fassung) + " " + std::to_string(::getpid());
  for (int i = 1; i < argc; ++i) z += std::string(" [") + argv[i] + "]";
  return z;
}

#ifndef VL_PROBE_NEU
vl::Ergebnis<std::string> aufrufen(const vl::shell::Befehle& befehle, const char* name) {
  std::promise<vl::Ergebnis<std::string>> versprechen;
  auto zukunft = versprechen.get_future();
  befehle.ausfuehren(std::string(R"({"name":")") + name + R"(","args":{}})",
                     [&versprechen](vl::Ergebnis<std::string> e) { versprechen.set_value(std::move(e)); });
  return zukunft.get();
}

void melden(const vl::Ergebnis<std::string>& e) { zeile(e ? "ergebnis: " + *e : "fehler: " + e.error()); }
#endif

}  // namespace

int main(int argc, char** argv) {
#ifdef VL_PROBE_NEU
  zeile(kopf("neu", argc, argv));
  return 0;
#else
  zeile(kopf("alt", argc, argv));
  // Der öffentliche Schlüssel kommt vom Test, der das Schlüsselpaar eben erzeugt hat.
  const char* schluessel = std::getenv("VL_PROBE_SCHLUESSEL");
  vl::UpdateEinstellungen e;
  e.endpunkte = {"https://127.0.0.1:1/releases/download/aktuell/latest-viewer.json"};
  e.oeffentlicherSchluessel = schluessel ? schluessel : "";
  e.aktuelleVersion = "0.18.0";
  const vl::shell::Befehle befehle(vl::shell::updateBefehle(vl::shell::updateDiensteDesProzesses(
      e, [](std::function<void()> f) { std::thread(std::move(f)).detach(); })));
  melden(aufrufen(befehle, "vl_update_pruefen"));
  melden(aufrufen(befehle, "vl_update_installieren"));
  zeile("läuft weiter");
  return 0;
#endif
}
