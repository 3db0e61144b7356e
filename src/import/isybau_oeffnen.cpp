// isybau_oeffnen.cpp – Austauschdatei (ISYBAU, DWA-M 150) → Projekt im Cache (mit Fingerabdruck der Eingaben) → Projektplatz.
#include "isybau_oeffnen.hpp"

#include <sodium.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <random>
#include <vector>

#include "datei_quelle.hpp"
#include "fassung.hpp"
#include "isybau_import.hpp"
#include "lesedienst.hpp"
#include "medien_suche.hpp"
#include "stammdaten_suche.hpp"
#include "utf8.hpp"

namespace vl::imp {

namespace fs = std::filesystem;

namespace {

// Nicht mehr geöffnete Projekte und liegengebliebene Teile verschwinden nach dieser Zeit.
constexpr auto kUnbenutztHoechstens = std::chrono::hours(24 * 30);
constexpr auto kTeilHoechstens = std::chrono::hours(24);
constexpr std::string_view kTeilMarke = ".neu-";
// Ein Projekt, dem Filme fehlen, die ein neuer Lauf bringen kann, wird nie wiederverwendet.
constexpr std::string_view kVorlaeufigMarke = "vorlaeufig-";
// Medien liegen in Exporten im Ordner der XML oder wenige Ebenen darunter (Fotos/Tag 1/…); tiefer wird
// nicht gesucht, damit eine XML im Heimatordner nicht dessen ganzen Baum durchsucht.
constexpr int kMedienTiefe = 4;

class Fingerabdruck {
 public:
  Fingerabdruck() { crypto_generichash_init(&zustand_, nullptr, 0, 32); }
  // Mit Länge vorweg, damit keine zwei Folgen von Texten dieselben Bytes ergeben.
  Fingerabdruck& text(std::string_view t) {
    zahl(t.size());
    crypto_generichash_update(&zustand_, reinterpret_cast<const unsigned char*>(t.data()), t.size());
    return *this;
  }
  Fingerabdruck& zahl(std::uint64_t z) {
    unsigned char b[8];
    for (int i = 0; i < 8; ++i) b[i] = static_cast<unsigned char>(z >> (8 * i));
    crypto_generichash_update(&zustand_, b, sizeof b);
    return *this;
  }
  std::string hex(std::size_t zeichen) {
    unsigned char h[32];
    crypto_generichash_final(&zustand_, h, sizeof h);
    char text[65];
    sodium_bin2hex(text, sizeof text, h, sizeof h);
    return std::string(text, std::min<std::size_t>(zeichen, 64));
  }

 private:
  crypto_generichash_state zustand_;
};

// Die Dateien, die der Import als Medien sehen kann, mit Größe und Änderungszeit; der Cache selbst
// zählt nicht mit, falls er darin liegt (sonst änderte jede Umwandlung den eigenen Fingerabdruck).
void ordnerEinrechnen(Fingerabdruck& f, const fs::path& ordner, const fs::path& cache) {
  const auto dateien = medienDateien(ordner, {kMedienTiefe, cache});
  f.zahl(dateien.size());
  for (const auto& d : dateien) {
    std::error_code ec;
    const std::uint64_t groesse = fs::file_size(d.echt, ec);
    const auto zeit = fs::last_write_time(d.echt, ec);
    f.text(d.name.string()).zahl(groesse).zahl(ec ? 0 : static_cast<std::uint64_t>(zeit.time_since_epoch().count()));
  }
}

// Dateiname ohne Endung, auf 80 Bytes gekürzt, ohne ein UTF-8-Zeichen zu zerschneiden.
std::string kurzerStamm(const fs::path& xml) {
  std::string stamm = xml.stem().string();
  if (stamm.size() > 80) {
    std::size_t n = 80;
    while (n > 0 && (static_cast<unsigned char>(stamm[n]) & 0xC0) == 0x80) --n;
    stamm.resize(n);
  }
  return stamm.empty() ? "isybau" : stamm;
}

void aufraeumen(const fs::path& cache, const std::string& praefix, const fs::path& behalten) {
  const auto jetzt = fs::file_time_type::clock::now();
  std::error_code ec;
  for (fs::directory_iterator it(cache, ec); !ec && it != fs::directory_iterator(); it.increment(ec)) {
    std::error_code egal;
    if (!it->is_regular_file(egal) || it->path() == behalten) continue;
    const std::string name = it->path().filename().string();
    const bool teil = name.find(kTeilMarke) != std::string::npos;
    const auto alter = jetzt - it->last_write_time(egal);
    // Ein älterer Stand derselben Datei ist ersetzt; ein Teil, das gerade ein anderer Prozess schreibt, ist jung.
    if ((!teil && name.starts_with(praefix)) || alter > kUnbenutztHoechstens || (teil && alter > kTeilHoechstens))
      fs::remove(it->path(), egal);
  }
}

std::string zufallsText() {
  unsigned char b[8];
  randombytes_buf(b, sizeof b);
  char text[17];
  sodium_bin2hex(text, sizeof text, b, sizeof b);
  return text;
}

}  // namespace

Ergebnis<fs::path> cacheOrdner() {
  const char* xdg = std::getenv("XDG_CACHE_HOME");
  if (xdg && *xdg == '/') return fs::path(xdg) / "velorin-viewer" / "isybau";
  const char* home = std::getenv("HOME");
  if (home && *home == '/') return fs::path(home) / ".cache" / "velorin-viewer" / "isybau";
  return fehler("Kein Cache-Ordner für umgewandelte ISYBAU-Dateien (weder XDG_CACHE_HOME noch HOME gesetzt)");
}

Ergebnis<ProjektImCache> projektImCache(const fs::path& xml, const fs::path& cache, const Fortschritt& fortschritt) {
  return projektImCache(std::vector<fs::path>{xml}, cache, fortschritt);
}

Ergebnis<ProjektImCache> projektImCache(const std::vector<fs::path>& xmls, const fs::path& cache,
                                        const Fortschritt& fortschritt) {
  if (sodium_init() < 0) return fehler("Kryptobibliothek kann nicht gestartet werden");
  if (xmls.empty()) return fehler("Keine Austauschdatei angegeben");
  std::error_code ec;
  std::vector<fs::path> absolute;
  for (const auto& xml : xmls) {
    absolute.push_back(fs::weakly_canonical(fs::absolute(xml, ec), ec));
    if (ec) return fehler("ISYBAU-Datei nicht gefunden: " + xml.string());
  }
  const fs::path& absolut = absolute.front();
  const fs::path& xml = xmls.front();
  fs::create_directories(cache, ec);
  if (ec) return fehler("Cache-Ordner kann nicht angelegt werden: " + cache.string() + ": " + ec.message());

  // Name: Stamm, Fingerabdruck des Pfades (ältere Stände derselben Datei finden) und der Eingaben.
  Fingerabdruck pfade;
  for (const auto& a : absolute) pfade.text(a.string());
  const std::string praefix = kurzerStamm(absolut) + "-" + pfade.hex(8) + "-";
  Fingerabdruck eingaben;
  // Die Stufe des Umwandelns zählt mit: ändert sich, was ein Import schreibt, ohne dass die Fassung
  // steigt (Projektname aus der XML, Medienregeln), wird kein älterer Stand wiederverwendet.
  constexpr std::string_view kUmwandlungsStufe = "3";
  eingaben.text("isybau").text(kFassung).text(kUmwandlungsStufe);
  for (const auto& a : absolute) eingaben.text(a.string());
  // Die weiteren Dateien zählen über ihren Pfad; liegen sie anderswo, auch mit Größe und Zeit.
  for (const auto& a : absolute) {
    const auto groesse = fs::file_size(a, ec);
    const auto zeit = fs::last_write_time(a, ec);
    eingaben.zahl(ec ? 0 : groesse).zahl(ec ? 0 : static_cast<std::uint64_t>(zeit.time_since_epoch().count()));
  }
  ordnerEinrechnen(eingaben, absolut.parent_path(), cache);
  const fs::path ziel = cache / (praefix + eingaben.hex(16) + ".vl3d");

  if (fs::is_regular_file(ziel, ec)) {
    // Als benutzt markieren, damit das Aufräumen es nicht für verwaist hält.
    fs::last_write_time(ziel, fs::file_time_type::clock::now(), ec);
    if (fortschritt) fortschritt("Import: unverändert, umgewandeltes Projekt aus dem Cache: " + ziel.string());
    return ProjektImCache{ziel, true};
  }

  // Erst unter eigenem Namen schreiben, dann an den Platz legen: zwei Prozesse mit derselben Datei
  // kommen sich so nicht in die Quere.
  const fs::path neu = ziel.string() + std::string(kTeilMarke) + zufallsText();
  ImportOptionen optionen;
  optionen.xmlDateien = absolute;
  // Zustandsdaten allein (ein Doppelklick auf sie): die Stammdaten liegen meist daneben.
  for (const auto& stamm : absolute.size() == 1 ? stammdatenImOrdner(absolut) : std::vector<Stammdatei>{}) {
    optionen.xmlDateien.push_back(stamm.datei);
    if (fortschritt)
      fortschritt("Import: Stammdaten aus " + stamm.datei.filename().string() + " (nennt " + std::to_string(stamm.genannt) +
                  " der inspizierten Objekte ohne eigene Stammdaten)");
  }
  optionen.medienOrdner = absolut.parent_path();
  optionen.medienTiefe = kMedienTiefe;
  optionen.ziel = neu;
  optionen.name = utf8Bereinigt(anzeigenameAusPfad(xml.string()));
  optionen.fortschritt = fortschritt;
  if (fortschritt)
    for (const auto& a : absolute) fortschritt("Import: wandle " + a.string() + " in ein Projekt um");
  auto bericht = austauschImportieren(optionen);
  if (!bericht) {
    fs::remove(neu, ec);
    return fehler(bericht.error());
  }
  if (fortschritt) {
    std::string zeilen = zusammenfassung(*bericht);
    for (std::size_t a = 0, e; (e = zeilen.find('\n', a)) != std::string::npos; a = e + 1)
      fortschritt("Import: " + zeilen.substr(a, e - a));
    for (const auto& w : bericht->warnungen) fortschritt("Import: Warnung: " + w);
  }
  // Fehlen Filme, die ein neuer Lauf bringen kann, bekommt das Projekt einen Namen, den kein späteres
  // Öffnen wiederverwendet; das nächste Öffnen wandelt neu um und räumt es dabei weg.
  const bool vorlaeufig = !bericht->nachzuholen.empty();
  const fs::path platz = vorlaeufig ? cache / (praefix + std::string(kVorlaeufigMarke) + zufallsText() + ".vl3d") : ziel;
  if (vorlaeufig && fortschritt)
    fortschritt("Import: Filme ohne Wandlung: " + std::to_string(bericht->nachzuholen.size()) +
                " – beim nächsten Öffnen wird neu umgewandelt");
  fs::rename(neu, platz, ec);
  if (ec) {
    const std::string grund = ec.message();
    fs::remove(neu, ec);
    return fehler("Umgewandeltes Projekt kann nicht in den Cache gelegt werden: " + platz.string() + ": " + grund);
  }
  aufraeumen(cache, praefix, platz);
  return ProjektImCache{platz, false};
}

bool gehtAnDenImport(const fs::path& datei) {
  std::ifstream ein(datei, std::ios::binary);
  char anfang[256];
  ein.read(anfang, sizeof anfang);
  const std::string_view text(anfang, static_cast<std::size_t>(ein.gcount()));
  // Eine Projektdatei bleibt eine, auch unter anderem Namen.
  if (text.starts_with("PK\x03\x04")) return false;
  std::string endung = datei.extension().string();
  for (char& c : endung) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (endung == ".xml") return true;
  if (text.starts_with("\xFF\xFE") || text.starts_with("\xFE\xFF")) return true;  // UTF-16
  std::size_t i = text.starts_with("\xEF\xBB\xBF") ? 3 : 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t' || text[i] == '\r' || text[i] == '\n')) ++i;
  return i < text.size() && text[i] == '<';
}

Ergebnis<std::shared_ptr<Verzeichnis>> austauschOeffnen(const std::vector<fs::path>& xmls, const Fortschritt& fortschritt) {
  auto cache = cacheOrdner();
  if (!cache) return fehler(cache.error());
  for (int versuch = 0;; ++versuch) {
    auto projekt = projektImCache(xmls, *cache, fortschritt);
    if (!projekt) return fehler(projekt.error());
    auto verzeichnis = dateiOeffnen(projekt->datei.string());
    // Ein beschädigter Stand im Cache wird einmal verworfen und neu umgewandelt.
    if (!verzeichnis && projekt->wiederverwendet && versuch == 0) {
      std::error_code ec;
      fs::remove(projekt->datei, ec);
      continue;
    }
    if (verzeichnis) (*verzeichnis)->name = anzeigenameAusPfad(xmls.front().string());
    return verzeichnis;
  }
}

Projektplatz::Oeffner oeffnerMitImport(Fortschritt fortschritt) {
  return [fortschritt = std::move(fortschritt)](const std::string& kennung) -> Ergebnis<std::shared_ptr<Verzeichnis>> {
    // Eine Ausnahme träfe den Thread, der gerade öffnet; als Ergebnis bleibt sie im Platz und erreicht die Seite.
    try {
      if (kennung.starts_with("velorin:") || !gehtAnDenImport(kennung)) return quelleOeffnen(kennung);
      return austauschOeffnen({fs::path(kennung)}, fortschritt);
    } catch (...) {
      return fehler(ausnahmeText(std::current_exception()));
    }
  };
}

}  // namespace vl::imp
