// verzeichnis_bench.cpp – Öffnen eines Containers mit 100.000 Einträgen: unser
// Verzeichnisleser (Zentralverzeichnis und jeder lokale Kopf) gegen libzip
// (nur Zentralverzeichnis). Gibt Zahlen aus; es gibt kein Zeitlimit.
//
// Aufruf: verzeichnis_bench [-n WIEDERHOLUNGEN] [-e EINTRAEGE] [-l alle|unser|libzip] [PFAD]
// Ohne PFAD entsteht der Container in einem temporären Ordner und wird danach gelöscht.
// -l misst nur einen Leser (zum Profilieren, etwa unter callgrind); der Abgleich läuft immer.
#include <zip.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "datei_quelle.hpp"
#include "ergebnis.hpp"
#include "arbeitsordner.hpp"
#include "ergebniszeile.hpp"
#include "text.hpp"
#include "zeiten.hpp"
#include "zip_schreiber.hpp"
#include "zufall.hpp"

namespace fs = std::filesystem;
using vl::bench::text;
using vl::bench::Zeiten;

namespace {

// uint64_t is unsigned long on 64-bit Linux, while %llu expects unsigned long long. The arguments
// pass through the text template unconverted, so the type has to be right beforehand.
unsigned long long ull(std::uint64_t v) { return v; }

// containerSchreiben fills one record per entry in writing order, and abgleichen relies on that
// order when it compares libzip's entries by index.
struct Erwartet {
  std::string name;
  std::uint64_t groesse;
  std::uint64_t datenOffset;
};

// Namen wie in einem gepackten Inspektionsprojekt: Fotos je Leitung, dazu
// Messdaten; Reihenfolge wie beim Packer (manifest.json, project.json, Rest nach Bytes).
std::vector<std::string> namenErzeugen(std::size_t anzahl) {
  std::vector<std::string> namen;
  namen.reserve(anzahl);
  if (anzahl > 0) namen.push_back("manifest.json");
  if (anzahl > 1) namen.push_back("project.json");
  std::vector<std::string> rest;
  const std::size_t uebrig = anzahl - namen.size();
  // One in 25 of the remaining entries becomes a measurement file: of 100,000 names 99,998 remain,
  // which gives 3,999 measurements and 95,999 photos.
  const std::size_t messungen = uebrig / 25;
  for (std::size_t i = 0; i < uebrig; ++i) {
    // Names are spread over 40 groups: i = 41 gives "messung/L02_000001.json". Photos count from
    // zero again through f, so their numbering does not depend on the number of measurements.
    if (i < messungen)
      rest.push_back(text("messung/L%02zu_%06zu.json", 1 + i % 40, i / 40));
    else {
      const std::size_t f = i - messungen;
      rest.push_back(text("foto/L%02zu_%06zu.jpg", 1 + f % 40, f / 40));
    }
  }
  // Sorting by bytes puts "foto/" before "messung/", although the photos were created last. The
  // two fixed names stay outside rest, otherwise they would be sorted in among the others.
  std::sort(rest.begin(), rest.end());
  for (auto& n : rest) namen.push_back(std::move(n));
  return namen;
}

bool containerSchreiben(const fs::path& pfad, std::size_t anzahl, std::vector<Erwartet>& erwartet) {
  std::FILE* f = std::fopen(pfad.c_str(), "wb");
  if (!f) {
    std::fprintf(stderr, "Kann %s nicht anlegen\n", pfad.c_str());
    return false;
  }
  // setvbuf uses this memory until fclose, so the vector must live at least that long, and the
  // call must come before the first write.
  std::vector<char> dateiPuffer(1 << 20);
  std::setvbuf(f, dateiPuffer.data(), _IOFBF, dateiPuffer.size());
  // All output goes through senke, so this counter equals the file offset of the next byte.
  std::uint64_t position = 0;
  vl::Senke senke = [&](const std::uint8_t* d, std::size_t n) -> vl::Ergebnis<void> {
    if (std::fwrite(d, 1, n, f) != n) return vl::fehler("Schreibfehler");
    position += n;
    return {};
  };
  vl::ZipSchreiber schreiber(senke, vl::ZipOptionen{});
  Zufall zufall{0x5EED0F1A2B3C4D5EULL};
  std::vector<std::uint8_t> daten;
  bool ok = true;
  for (auto& name : namenErzeugen(anzahl)) {
    const bool foto = name.ends_with(".jpg");
    // Size and contents come from the same seeded generator, so the order of the draws determines
    // the whole container.
    daten.resize(foto ? zufall.zwischen(800, 4000) : zufall.zwischen(300, 900));
    for (auto& b : daten) b = static_cast<std::uint8_t>(zufall.naechste() >> 56);
    vl::ZipEintrag e;
    e.name = name;
    e.groesse = daten.size();
    e.crc32 = vl::crc32Weiter(0, daten.data(), daten.size());
    // The callback reads daten by reference and is valid only until the next pass refills the
    // buffer.
    e.daten = [&](const vl::Senke& s) { return s(daten.data(), daten.size()); };
    // Ohne ZIP64 für einzelne Einträge: lokaler Kopf 30 Bytes + Name, kein Zusatzfeld.
    const std::uint64_t datenOffset = position + 30 + name.size();
    // eintrag advances position through the sink, so datenOffset has to be computed before this
    // call. The first entry starts at 0, and "manifest.json" has 13 characters, which gives 0 + 30
    // + 13 = 43.
    if (auto r = schreiber.eintrag(e); !r) {
      std::fprintf(stderr, "Packen fehlgeschlagen: %s\n", r.error().c_str());
      ok = false;
      break;
    }
    // The name may be moved only here, after its last use; e holds its own copy.
    erwartet.push_back(Erwartet{std::move(name), daten.size(), datenOffset});
  }
  if (ok) {
    // A ZIP file keeps its central directory at the end, so it can be completed only after all
    // entries. After a failed entry this step is skipped.
    if (auto r = schreiber.abschliessen(); !r) {
      std::fprintf(stderr, "Abschließen fehlgeschlagen: %s\n", r.error().c_str());
      ok = false;
    }
  }
  // Up to 1 MiB may still be in the buffer, so a write error can surface as late as this. Closing
  // also happens after a failure.
  if (std::fclose(f) != 0) ok = false;
  return ok;
}

// Eine Messung umfasst Öffnen und Freigeben, bei beiden Lesern gleich.
bool unserLeser(const std::string& pfad, std::size_t& gesehen) {
  auto v = vl::dateiOeffnen(pfad);
  if (!v) {
    std::fprintf(stderr, "dateiOeffnen: %s\n", v.error().c_str());
    return false;
  }
  // The count is read before v goes out of scope; the release on return falls within the measured
  // call.
  gesehen = (*v)->eintraege.size();
  return true;
}

bool libzipLeser(const std::string& pfad, std::size_t& gesehen) {
  int fehlerNr = 0;
  zip_t* za = zip_open(pfad.c_str(), ZIP_RDONLY, &fehlerNr);
  if (!za) {
    // zip_open reports only a number on failure. The text needs a zip_error_t, which must be
    // released again with zip_error_fini after the output.
    zip_error_t ze;
    zip_error_init_with_code(&ze, fehlerNr);
    std::fprintf(stderr, "zip_open: %s\n", zip_error_strerror(&ze));
    zip_error_fini(&ze);
    return false;
  }
  const zip_int64_t n = zip_get_num_entries(za, 0);
  bool ok = n >= 0;
  zip_stat_t st;
  // Every entry is queried once, and the first failure ends the loop through ok. A negative count
  // never enters it.
  for (zip_int64_t i = 0; ok && i < n; ++i) ok = zip_stat_index(za, static_cast<zip_uint64_t>(i), 0, &st) == 0;
  // zip_discard closes the archive without writing anything back, which is enough for read-only
  // access.
  zip_discard(za);
  gesehen = ok ? static_cast<std::size_t>(n) : 0;
  return ok;
}

// Abgleich außerhalb der Zeitmessung: beide Leser gegen das, was geschrieben wurde.
std::vector<std::string> abgleichen(const std::string& pfad, const std::vector<Erwartet>& erwartet) {
  std::vector<std::string> abweichungen;
  auto melde = [&](std::string s) {
    // The first ten deviations are kept, the eleventh becomes "…", and further ones are dropped. A
    // completely wrong container thus does not flood the output with 100,000 lines.
    if (abweichungen.size() < 10) abweichungen.push_back(std::move(s));
    else if (abweichungen.size() == 10) abweichungen.push_back("…");
  };

  auto v = vl::dateiOeffnen(pfad);
  if (!v) {
    melde("unser Leser: " + v.error());
  } else {
    const auto& eintraege = (*v)->eintraege;
    if (eintraege.size() != erwartet.size())
      melde(text("unser Leser: %zu Einträge statt %zu", eintraege.size(), erwartet.size()));
    // Here entries are looked up by name, so a different order would go unnoticed. The chain
    // reports at most one deviation per entry and checks for null before it reads any field.
    for (const auto& e : erwartet) {
      const vl::Eintrag* x = (*v)->suche(e.name);
      if (!x) melde("unser Leser: fehlt " + e.name);
      else if (x->groesse != e.groesse)
        melde(text("unser Leser: %s hat %llu statt %llu Bytes", e.name.c_str(), ull(x->groesse), ull(e.groesse)));
      else if (x->bekannterDatenOffset() != e.datenOffset)
        melde(text("unser Leser: %s Datenoffset %llu statt %llu", e.name.c_str(),
                     ull(x->bekannterDatenOffset()), ull(e.datenOffset)));
    }
  }

  int fehlerNr = 0;
  zip_t* za = zip_open(pfad.c_str(), ZIP_RDONLY, &fehlerNr);
  if (!za) {
    melde(text("libzip: zip_open scheitert mit Code %d", fehlerNr));
  } else {
    const zip_int64_t n = zip_get_num_entries(za, 0);
    // The comparison is signed because libzip can return -1 as the count.
    if (n != static_cast<zip_int64_t>(erwartet.size()))
      melde(text("libzip: %lld Einträge statt %zu", static_cast<long long>(n), erwartet.size()));
    // The smaller of the two counts limits the loop, so a wrong number of entries does not lead to
    // an access beyond erwartet.
    for (zip_int64_t i = 0; i < n && i < static_cast<zip_int64_t>(erwartet.size()); ++i) {
      zip_stat_t st;
      const auto& e = erwartet[static_cast<std::size_t>(i)];
      // The valid bits are checked before name and size, since libzip marks there which fields of
      // st it has filled in.
      if (zip_stat_index(za, static_cast<zip_uint64_t>(i), 0, &st) != 0)
        melde(text("libzip: zip_stat_index(%lld) scheitert", static_cast<long long>(i)));
      else if (!(st.valid & ZIP_STAT_NAME) || e.name != st.name)
        melde(text("libzip: Eintrag %lld heißt %s statt %s", static_cast<long long>(i),
                     (st.valid & ZIP_STAT_NAME) ? st.name : "?", e.name.c_str()));
      else if (!(st.valid & ZIP_STAT_SIZE) || st.size != e.groesse)
        melde(text("libzip: %s hat %llu statt %llu Bytes", e.name.c_str(), ull(st.size), ull(e.groesse)));
    }
    zip_discard(za);
  }
  return abweichungen;
}

// Exit code 2 stands for a wrong call, while 1 reports a failed run or comparison.
int nutzung() {
  std::fprintf(stderr, "Aufruf: verzeichnis_bench [-n WIEDERHOLUNGEN] [-e EINTRAEGE] [-l alle|unser|libzip] [PFAD]\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  std::size_t wiederholungen = 15;
  std::size_t anzahl = 100000;
  std::string auswahl = "alle";
  std::string zielPfad;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if ((a == "-n" || a == "-e") && i + 1 < argc) {
      char* ende = nullptr;
      const unsigned long long w = std::strtoull(argv[++i], &ende, 10);
      // The number must be read to its end and be greater than zero: "12x" stops at the x and is
      // rejected, as are "0" and an empty argument.
      if (*ende != '\0' || w == 0) return nutzung();
      (a == "-n" ? wiederholungen : anzahl) = static_cast<std::size_t>(w);
    } else if (a == "-l" && i + 1 < argc) {
      auswahl = argv[++i];
      if (auswahl != "alle" && auswahl != "unser" && auswahl != "libzip") return nutzung();
    } else if (!a.starts_with("-") && zielPfad.empty()) {
      zielPfad = a;
    } else {
      return nutzung();
    }
  }

  // The folder is needed only without PFAD, hence the optional. It is declared at this level
  // because the container is still opened for the comparison after the measurements.
  std::optional<vl::bench::Arbeitsordner> ordner;
  fs::path pfad = zielPfad;
  if (zielPfad.empty()) {
    ordner.emplace("bench");
    if (ordner->pfad().empty()) {
      std::perror("mkdtemp");
      return 1;
    }
    pfad = ordner->pfad() / "messung.vl3d";
  }

  std::vector<Erwartet> erwartet;
  erwartet.reserve(anzahl);
  const auto s0 = std::chrono::steady_clock::now();
  // PFAD is a target, not an input: the container is written there anew, and an existing file is
  // overwritten.
  if (!containerSchreiben(pfad, anzahl, erwartet)) return 1;
  const double schreibMs =
      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - s0).count();
  const std::uint64_t dateiGroesse = fs::file_size(pfad);
  const std::string p = pfad.string();

  // libzip rechnet beim Öffnen die DOS-Zeit jedes Eintrags mit mktime() um; glibc
  // prüft dabei ohne gesetztes TZ jedes Mal /etc/localtime per stat(). Gemessen
  // wird beides; maßgeblich ist der schnellere Fall (TZ gesetzt).
  const char* tzVorher = std::getenv("TZ");
  // The text is copied because setenv may invalidate the pointer from getenv. From then on
  // tzVorher only tells whether TZ was set at all.
  const std::string tzAlt = tzVorher ? tzVorher : "";
  // A null pointer removes the variable. tzset is needed so that the C library takes over the
  // changed value.
  auto tzSetzen = [](const char* wert) {
    if (wert) ::setenv("TZ", wert, 1);
    else ::unsetenv("TZ");
    ::tzset();
  };
  struct Kandidat {
    const char* titel;
    bool libzip;
    const char* tz;  // nur für libzip
    Zeiten zeiten;
  };
  // The order counts: with all three candidates, the evaluation below expects our reader at index
  // 0 and libzip with TZ set at index 1.
  std::vector<Kandidat> kandidaten;
  if (auswahl != "libzip") kandidaten.push_back({"unser Leser (dateiOeffnen, mit lokalen Köpfen)", false, nullptr, {}});
  if (auswahl != "unser") {
    kandidaten.push_back({"libzip, TZ gesetzt", true, ":/etc/localtime", {}});
    kandidaten.push_back({"libzip, TZ leer (stat() je Eintrag)", true, nullptr, {}});
  }
  // The time zone is switched before the clock starts and so does not count towards the time.
  // Without z the reader runs unmeasured, as the warm-up needs it.
  auto lauf = [&](Kandidat& k, Zeiten* z) {
    if (k.libzip) tzSetzen(k.tz);
    std::size_t gesehen = 0;
    auto leser = [&] { return k.libzip ? libzipLeser(p, gesehen) : unserLeser(p, gesehen); };
    return z ? z->stoppen(leser) : leser();
  };

  // Aufwärmen: Seitencache füllen, Allokator und Bibliotheken einschwingen lassen.
  for (int i = 0; i < 2; ++i)
    for (auto& k : kandidaten)
      if (!lauf(k, nullptr)) return 1;

  // Abwechselnd messen, damit langsame Schwankungen der Maschine alle gleich treffen.
  for (std::size_t r = 0; r < wiederholungen; ++r)
    for (auto& k : kandidaten)
      if (!lauf(k, &k.zeiten)) return 1;
  // The original state returns here, including the case that TZ was not set before.
  tzSetzen(tzVorher ? tzAlt.c_str() : nullptr);

  // The comparison runs after the last measurement, but its result is printed only after the
  // table, so the figures appear even if it fails.
  const auto abweichungen = abgleichen(p, erwartet);

  std::printf("Verzeichnis öffnen: %zu Einträge, %.1f MiB (%llu Bytes), %zu Wiederholungen, warmer Cache\n",
              erwartet.size(), static_cast<double>(dateiGroesse) / (1024.0 * 1024.0),
              static_cast<unsigned long long>(dateiGroesse), wiederholungen);
  std::printf("Container: %s (geschrieben in %.0f ms)\n\n", p.c_str(), schreibMs);
  std::printf("%-54s %12s %12s %12s\n", "Leser", "Median", "Minimum", "je Eintrag");
  // The last column converts milliseconds to nanoseconds per entry: 50 ms for 100,000 entries are
  // 500 ns.
  for (const auto& k : kandidaten)
    std::printf("%-54s %9.2f ms %9.2f ms %9.0f ns\n", k.titel, k.zeiten.median(), k.zeiten.minimum(),
                k.zeiten.median() * 1e6 / static_cast<double>(std::max<std::size_t>(erwartet.size(), 1)));
  // Three candidates exist only with "-l alle"; a single reader has nothing to be compared with. A
  // ratio below 1 means that our reader is faster, for example 40 ms against 50 ms gives 0.80.
  if (kandidaten.size() == 3) {
    for (std::size_t i = 1; i < 3; ++i) {
      const std::string titel = std::string("Verhältnis unser/") + kandidaten[i].titel;
      std::printf("%-54s %12.2f %12.2f\n", titel.c_str(),
                  kandidaten[0].zeiten.median() / kandidaten[i].zeiten.median(),
                  kandidaten[0].zeiten.minimum() / kandidaten[i].zeiten.minimum());
    }
    // zahlText turns every dot in the finished text into a comma, so the patterns passed here
    // should contain no dot besides the decimal point.
    vl::bench::ergebnis("Verzeichnis öffnen, " + std::to_string(erwartet.size()) + " Einträge (Median)",
                        vl::bench::zahlText("%.2f ms", kandidaten[0].zeiten.median()),
                        vl::bench::zahlText("%.2f ms (libzip, TZ gesetzt)", kandidaten[1].zeiten.median()),
                        kandidaten[0].zeiten.median() / kandidaten[1].zeiten.median());
    // A tie counts as reached. The result is only printed and does not affect the exit code.
    const bool ziel = kandidaten[0].zeiten.median() <= kandidaten[1].zeiten.median();
    std::printf("\nZiel (unser Leser höchstens so langsam wie libzip mit gesetztem TZ, Median): %s\n",
                ziel ? "erreicht" : "NICHT erreicht");
  }
  std::printf("\n");

  if (!abweichungen.empty()) {
    // stdout is buffered and stderr is not; without flushing, the error list could appear before
    // the table.
    std::fflush(stdout);
    std::fprintf(stderr, "Abgleich FEHLGESCHLAGEN:\n");
    for (const auto& a : abweichungen) std::fprintf(stderr, "  %s\n", a.c_str());
    return 1;
  }
  std::printf("Abgleich: beide Leser sehen %zu Einträge mit denselben Namen und Größen "
              "(unser Leser auch mit den erwarteten Datenoffsets).\n",
              erwartet.size());
  return 0;
}
