// link_bench.cpp – Öffnen eines Projekts über einen Ordovan-Link gegen das Herunterladen
// der ganzen Datei mit curl, beides vom selben nginx auf 127.0.0.1. Gibt Zeiten,
// Anfragen und übertragene Bytes aus (gezählt im Zugriffsprotokoll von nginx);
// es gibt kein Zeitlimit.
//
// Aufruf: link_bench [-n WIEDERHOLUNGEN] [DATEI.vl3d ...]
// Ohne DATEI: das Demoprojekt und ein erzeugter Container mit gut 300 MiB.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "arbeitsordner.hpp"
#include "datei_quelle.hpp"
#include "ergebnis.hpp"
#include "ergebniszeile.hpp"
#include "kindprozess.hpp"
#include "nginx.hpp"
#include "ordovan_quelle.hpp"
#include "text.hpp"
#include "zeiten.hpp"
#include "zip_schreiber.hpp"
#include "zufall.hpp"

namespace fs = std::filesystem;
using vl::bench::text;
using vl::bench::zahlText;

namespace {

// Ganze Zahlen mit Tausenderpunkten, wie in den Tabellen der Messungen.
std::string tausend(std::uint64_t n) {
  std::string s = std::to_string(n);
  // Working from the right keeps the positions still to come valid, because each insertion only
  // shifts the characters behind it. "1234567" gets a dot at 4, then at 1, and becomes
  // "1.234.567"; "123" starts with i = 0 and stays as it is. The cast to int matters, since an
  // unsigned length below 3 would wrap around.
  for (int i = static_cast<int>(s.size()) - 3; i > 0; i -= 3) s.insert(static_cast<std::size_t>(i), ".");
  return s;
}

// Ein großes Projekt: 8.000 Fotos (8–40 KB) und 8 Videos zu 16 MiB, wie gepackt
// (manifest.json, project.json, Rest nach Bytes). Jeder Lauf schreibt dieselbe Datei.
bool grossesProjekt(const fs::path& pfad) {
  std::FILE* f = std::fopen(pfad.c_str(), "wb");
  if (!f) return false;
  vl::Senke senke = [&](const std::uint8_t* d, std::size_t n) -> vl::Ergebnis<void> {
    if (std::fwrite(d, 1, n, f) != n) return vl::fehler("Schreibfehler");
    return {};
  };
  vl::ZipSchreiber schreiber(senke, vl::ZipOptionen{});
  std::vector<std::pair<std::string, std::uint64_t>> eintraege = {{"manifest.json", 600000}, {"project.json", 200000}};
  // Sizes and contents are drawn from this one generator in turn, so an added or moved draw
  // changes everything written after it.
  Zufall zufall{0xB0A710C5ULL};
  // The index is split into 40 groups: i = 83 gives "foto/L04_00002.jpg", from 83 % 40 + 1 = 4 and
  // 83 / 40 = 2.
  for (int i = 0; i < 8000; ++i)
    eintraege.emplace_back(text("foto/L%02d_%05d.jpg", 1 + i % 40, i / 40), 8000 + zufall.naechste() % 32000);
  for (int i = 0; i < 8; ++i) eintraege.emplace_back(text("video/L%02d.mp4", i + 1), 16u << 20);
  // Sorting starts at the third entry, so manifest.json and project.json keep their places at the
  // front.
  std::sort(eintraege.begin() + 2, eintraege.end());
  std::vector<std::uint8_t> daten;
  bool ok = true;
  for (const auto& [name, groesse] : eintraege) {
    daten.resize(groesse);
    // One draw supplies eight bytes, lowest first. The inner bound cuts the last draw short: with
    // 8003 bytes, the pass at i = 8000 writes only three.
    for (std::size_t i = 0; i < daten.size(); i += 8) {
      const std::uint64_t w = zufall.naechste();
      for (std::size_t k = 0; k < 8 && i + k < daten.size(); ++k) daten[i + k] = static_cast<std::uint8_t>(w >> (8 * k));
    }
    vl::ZipEintrag e;
    e.name = name;
    e.groesse = daten.size();
    e.crc32 = vl::crc32Weiter(0, daten.data(), daten.size());
    // The callback refers to the shared buffer, which the next pass overwrites, so it is valid
    // only during this pass.
    e.daten = [&](const vl::Senke& s) { return s(daten.data(), daten.size()); };
    if (!schreiber.eintrag(e)) ok = false;
  }
  if (ok && !schreiber.abschliessen()) ok = false;
  // fclose stands before ok so that the file is closed after a failure too. It also flushes
  // buffered data, so a full disk may first show up here.
  return std::fclose(f) == 0 && ok;
}

// Die Zeiten eines Wegs und was nginx beim letzten Mal dafür ausgeliefert hat.
struct Messung : vl::bench::Zeiten {
  std::uint64_t anfragen = 0, bytes = 0;
};

// Misst `schritt` und zählt, was nginx dafür ausgeliefert hat.
bool messen(vltest::Nginx& nginx, Messung& m, const std::function<bool()>& schritt) {
  // The log is emptied first so that the sum below covers this step alone. Two steps must
  // therefore not run at the same time on the same nginx.
  nginx.protokollLeeren();
  const bool ok = m.stoppen(schritt);
  std::uint64_t anfragen = 0, bytes = 0;
  for (const auto& z : nginx.protokoll()) {
    ++anfragen;
    bytes += z.gesendet;
  }
  m.anfragen = anfragen;
  m.bytes = bytes;
  return ok;
}

bool curlLaden(const std::string& adresse) {
  // With -f an HTTP error status leads to a non-zero exit code, so an error page does not count as
  // a download. --noproxy "*" keeps proxy settings from the environment out of the local
  // connection.
  return vl::bench::kindMessen({"curl", "-s", "-f", "--noproxy", "*", "-o", "/dev/null", adresse}, "/dev/null").status == 0;
}

std::string formKodiert(const std::string& wert) {
  std::string k;
  // The loop variable must be unsigned: isalnum is undefined for negative values, and %02X needs a
  // value from 0 to 255. A UTF-8 "ü" is encoded byte by byte as "%C3%BC".
  for (unsigned char c : wert) {
    if (std::isalnum(c) || c == '.' || c == '-' || c == '_') k.push_back(static_cast<char>(c));
    else k += text("%%%02X", c);
  }
  return k;
}

std::string linkAuf(const std::string& adresse, const std::string& name) {
  // Both values are encoded separately, so an "&" or "=" in a file name cannot split the query.
  return "velorin://oeffnen?url=" + formKodiert(adresse) + "&name=" + formKodiert(name);
}

bool messeDatei(const fs::path& datei, int wiederholungen, const fs::path& arbeit) {
  const std::string name = datei.filename().string();
  vltest::Nginx nginx(arbeit / ("nginx-" + name));
  // copy_file creates no directories, so api/vl3d must already exist below www(). Its exceptions
  // pass through to the handler in main.
  fs::copy_file(datei, nginx.www() / "api" / "vl3d" / name);
  // The temporary stream creates an empty file and closes it at once; the curl baseline fetches
  // it.
  std::ofstream(nginx.www() / "api" / "vl3d" / "leer.bin");
  const std::string adresse = nginx.adresse("/api/vl3d/" + name);
  const std::string link = linkAuf(adresse, name);

  // Abgleich außerhalb der Zeitmessung: derselbe Inhalt wie die lokale Datei.
  auto lokal = vl::dateiOeffnen(datei.string());
  auto entfernt = vl::linkOeffnen(link);
  if (!lokal || !entfernt) {
    std::fprintf(stderr, "Öffnen fehlgeschlagen: %s\n", (!lokal ? lokal.error() : entfernt.error()).c_str());
    return false;
  }
  // The counts must be compared as well, because the loop looks up local names only and would not
  // notice additional remote entries.
  bool gleich = (*lokal)->eintraege.size() == (*entfernt)->eintraege.size();
  for (const auto& [n, e] : (*lokal)->eintraege) {
    const vl::Eintrag* r = (*entfernt)->suche(n);
    gleich = gleich && r && r->groesse == e.groesse && vl::datenOffset(**entfernt, *r) == e.bekannterDatenOffset();
  }
  if (!gleich) {
    std::fprintf(stderr, "Link und Datei zeigen verschiedene Verzeichnisse: %s\n", name.c_str());
    return false;
  }

  Messung oeffnen, mitStart, curl, curlLeer;
  bool ok = true;
  // The opened result is destroyed before the lambda returns, so releasing it belongs to the
  // measured time.
  const auto linkOeffnen = [&] { return vl::linkOeffnen(link).has_value(); };
  // Was die Seite zuerst braucht: das Verzeichnis, dann manifest.json und project.json.
  const auto linkStart = [&] {
    auto v = vl::linkOeffnen(link);
    if (!v) return false;
    for (const char* n : {"manifest.json", "project.json"}) {
      const vl::Eintrag* e = (*v)->suche(n);
      // A missing entry is skipped and does not fail the step, so containers without these files
      // can be measured too.
      if (!e) continue;
      const auto o = vl::datenOffset(**v, *e);
      if (!o || !(*v)->quelle->lesen(*o, e->groesse)) return false;
    }
    return true;
  };
  const auto ganz = [&] { return curlLaden(adresse); };
  // Nur Prozessstart und eine Anfrage ohne Inhalt: was curl auch ohne die Datei kostet.
  const auto leer = [&] { return curlLaden(nginx.adresse("/api/vl3d/leer.bin")); };
  for (int i = 0; i < 2; ++i) {  // Aufwärmen: Seitencache, nginx, libcurl
    Messung x;
    ok = messen(nginx, x, linkOeffnen) && messen(nginx, x, ganz) && ok;
  }
  // Taking turns spreads slow fluctuations of the machine over all four ways. Because ok stands
  // last, each step still runs after an earlier failure.
  for (int i = 0; i < wiederholungen; ++i) {
    ok = messen(nginx, oeffnen, linkOeffnen) && ok;
    ok = messen(nginx, mitStart, linkStart) && ok;
    ok = messen(nginx, curl, ganz) && ok;
    ok = messen(nginx, curlLeer, leer) && ok;
  }
  if (!ok) {
    std::fprintf(stderr, "Ein Messschritt ist fehlgeschlagen: %s\n", name.c_str());
    return false;
  }

  std::printf("\n%s: %s Bytes, %s Einträge, %d Wiederholungen\n", name.c_str(), tausend(fs::file_size(datei)).c_str(),
              tausend((*lokal)->eintraege.size()).c_str(), wiederholungen);
  std::printf("| Weg | Median | Minimum | Anfragen | übertragen (Bytes) |\n|---|---:|---:|---:|---:|\n");
  const auto zeile = [](const char* weg, const Messung& m) {
    std::printf("| %s | %s ms | %s ms | %llu | %s |\n", weg, zahlText("%.1f", m.median()).c_str(), zahlText("%.1f", m.minimum()).c_str(),
                static_cast<unsigned long long>(m.anfragen), tausend(m.bytes).c_str());
  };
  zeile("Link: Öffnen", oeffnen);
  zeile("Link: Öffnen, manifest.json, project.json", mitStart);
  zeile("curl: ganze Datei", curl);
  zeile("curl: leere Datei (Prozessstart, eine Anfrage)", curlLeer);
  // Values below 1 favour the link: 5 ms against 100 ms gives 0,050. The byte ratio compares the
  // last round only, since messen overwrites the counters.
  std::printf("| **Verhältnis Link-Öffnen/curl** | **%s** | %s | | **%s** |\n",
              zahlText("%.3f", oeffnen.median() / curl.median()).c_str(),
              zahlText("%.3f", oeffnen.minimum() / curl.minimum()).c_str(),
              zahlText("%.4f", static_cast<double>(oeffnen.bytes) / static_cast<double>(curl.bytes)).c_str());
  vl::bench::ergebnis("Link öffnen, " + name + " (Median)", zahlText("%.1f", oeffnen.median()) + " ms",
                      zahlText("%.1f", curl.median()) + " ms (curl, ganze Datei)", oeffnen.median() / curl.median());
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  int wiederholungen = 9;
  std::vector<fs::path> dateien;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    // atoi returns 0 for text without a number, so both "-n 0" and "-n abc" end up as one
    // repetition.
    if (a == "-n" && i + 1 < argc) wiederholungen = std::max(1, std::atoi(argv[++i]));
    else dateien.emplace_back(a);
  }
  // The folder is declared outside the try block because the generated container and the nginx
  // directories lie in it.
  const vl::bench::Arbeitsordner ordner("link-bench");
  const fs::path& arbeit = ordner.pfad();
  if (arbeit.empty()) return 1;
  int status = 0;
  try {
    if (dateien.empty()) {
      dateien.emplace_back(VL_DEMO);
      const fs::path gross = arbeit / "gross.vl3d";
      std::printf("Schreibe %s …\n", gross.c_str());
      if (!grossesProjekt(gross)) throw std::runtime_error("Container nicht geschrieben");
      dateien.push_back(gross);
    }
    std::printf("nginx 127.0.0.1, ein Arbeitsprozess; libcurl-Klient wie im Programm; curl %s\n",
                "als eigener Prozess (Start eingeschlossen)");
    // A file that returns false only sets the status and the next one is still measured; an
    // exception ends the whole series.
    for (const auto& d : dateien)
      if (!messeDatei(d, wiederholungen, arbeit)) status = 1;
  } catch (const std::exception& f) {
    std::fprintf(stderr, "%s\n", f.what());
    status = 1;
  }
  return status;
}
