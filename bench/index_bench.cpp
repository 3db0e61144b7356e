// index_bench.cpp – das Indexdokument eines Containers mit einer Million Einträgen: je Anfrage aus
// dem Vorrat des Projekts gegen den Bau als JSON-Baum je Anfrage (wie der Lesedienst es früher tat).
// Zeit und Spitze des Arbeitsspeichers; gibt Zahlen aus, es gibt kein Zeitlimit.
//
// Aufruf: index_bench [-e EINTRAEGE] [-a ANFRAGEN]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "ergebniszeile.hpp"
#include "lesedienst.hpp"
#include "speicher_quelle.hpp"
#include "zip_schreiber.hpp"

namespace {

using Uhr = std::chrono::steady_clock;

double sekundenSeit(Uhr::time_point start) { return std::chrono::duration<double>(Uhr::now() - start).count(); }

// Spitze des Arbeitsspeichers (VmHWM) in MiB; `zuruecksetzen` beginnt eine neue Spitze beim jetzigen Stand.
double spitzeMiB(bool zuruecksetzen = false) {
  if (zuruecksetzen) std::ofstream("/proc/self/clear_refs") << "5";
  std::ifstream status("/proc/self/status");
  for (std::string zeile; std::getline(status, zeile);)
    if (zeile.starts_with("VmHWM:")) return std::strtod(zeile.c_str() + 6, nullptr) / 1024.0;
  return 0;
}

// Einträge von einem Byte mit Namen wie die Fotos eines Projekts.
vl::Bytes container(std::size_t anzahl) {
  vl::Bytes aus;
  vl::Senke senke = [&](const std::uint8_t* d, std::size_t n) -> vl::Ergebnis<void> {
    aus.insert(aus.end(), d, d + n);
    return {};
  };
  vl::ZipSchreiber schreiber(senke, vl::ZipOptionen{});
  const std::uint8_t byte = 'x';
  char name[64];
  for (std::size_t i = 0; i < anzahl; ++i) {
    std::snprintf(name, sizeof name, "foto/L%05zu/bild_%06zu.jpg", i / 1000, i);
    vl::ZipEintrag e{name, 1, vl::crc32Weiter(0, &byte, 1), [&](const vl::Senke& s) { return s(&byte, 1); }};
    if (!schreiber.eintrag(e)) std::abort();
  }
  if (!schreiber.abschliessen()) std::abort();
  return aus;
}

// Das Dokument als JSON-Baum, wie es früher je Anfrage entstand.
std::string alsBaum(const std::string& kennung, const vl::Verzeichnis& v) {
  nlohmann::json eintraege = nlohmann::json::object();
  for (const auto& [name, e] : v.eintraege) eintraege[name] = {{"offset", e.bekannterDatenOffset()}, {"groesse", e.groesse}};
  nlohmann::json index = {{"kennung", kennung}, {"name", v.name}, {"groesse", v.dateiGroesse},
                          {"eintraege", std::move(eintraege)}};
  return index.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

// Eine Anfrage nach index, gesendet wie vom HTTP-Dienst: Stück für Stück aus dem Ausschnitt.
std::uint64_t indexSenden(const vl::Lesedienst& dienst) {
  const vl::Antwort a = dienst.beschreiben({"GET", "/index", {}});
  auto sendung = vl::Sendung::beginnen(a.ausschnitt);
  if (!sendung) std::abort();
  std::vector<std::uint8_t> stueck(131072);
  std::uint64_t gesendet = 0;
  while (true) {
    const auto n = (*sendung)->lesen(stueck.data(), stueck.size());
    if (!n) std::abort();
    if (*n == 0) return gesendet;
    gesendet += *n;
  }
}

}  // namespace

int main(int argc, char** argv) {
  std::size_t anzahl = 1000000, anfragen = 4;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string a = argv[i];
    (a == "-e" ? anzahl : anfragen) = std::strtoull(argv[i + 1], nullptr, 10);
  }
  const auto bytes = std::make_shared<vl::SpeicherQuelle>(container(anzahl));
  vl::Projektplatz platz([&](const std::string& k) {
    return vl::verzeichnisLesen(bytes, bytes->groesse(), k, vl::Kopfmodus::sofort);
  });
  const vl::Lesedienst dienst(platz, {"projekt.vl3d"});
  const auto projekt = platz.aktuell({"projekt.vl3d"});
  if (!projekt || !projekt->ausgang) return 1;
  const vl::Verzeichnis& v = **projekt->ausgang;
  std::printf("%zu Einträge, Container %.1f MiB, %zu Anfragen nach index\n", anzahl, bytes->groesse() / 1048576.0,
              anfragen);

  // Unser Weg: die erste Anfrage baut das Dokument, jede weitere sendet dieselben Bytes.
  const double vorher = spitzeMiB(true);
  auto start = Uhr::now();
  std::uint64_t groesse = indexSenden(dienst);
  const double erste = sekundenSeit(start);
  start = Uhr::now();
  for (std::size_t i = 1; i < anfragen; ++i) groesse = indexSenden(dienst);
  const double weitere = anfragen > 1 ? sekundenSeit(start) / static_cast<double>(anfragen - 1) : 0;
  const double unserSpeicher = spitzeMiB() - vorher;

  // Der Vergleich: der Baum je Anfrage, nacheinander (gleichzeitig wäre die Spitze ein Vielfaches).
  const double vorherBaum = spitzeMiB(true);
  start = Uhr::now();
  std::uint64_t baumGroesse = 0;
  for (std::size_t i = 0; i < anfragen; ++i) baumGroesse = alsBaum("projekt.vl3d", v).size();
  const double jeBaum = sekundenSeit(start) / static_cast<double>(anfragen);
  const double baumSpeicher = spitzeMiB() - vorherBaum;
  if (baumGroesse != groesse) std::printf("Abweichung: Dokument %llu Bytes, Baum %llu Bytes\n",
                                          static_cast<unsigned long long>(groesse),
                                          static_cast<unsigned long long>(baumGroesse));

  std::printf("Dokument %.1f MiB; erste Anfrage %.3f s, jede weitere %.4f s; Spitze +%.0f MiB\n",
              groesse / 1048576.0, erste, weitere, unserSpeicher);
  std::printf("JSON-Baum je Anfrage %.3f s; Spitze +%.0f MiB\n", jeBaum, baumSpeicher);
  using vl::bench::ergebnis, vl::bench::zahlText;
  ergebnis("index je Anfrage (1 Mio. Einträge), s", zahlText("%.4f", weitere), zahlText("%.3f", jeBaum),
           weitere / jeBaum);
  ergebnis("index: Spitze des Speichers, MiB", zahlText("%.0f", unserSpeicher), zahlText("%.0f", baumSpeicher),
           unserSpeicher / baumSpeicher);
  return 0;
}
