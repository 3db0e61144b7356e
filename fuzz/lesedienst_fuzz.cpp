// lesedienst_fuzz.cpp – der Lesedienst als Ganzes: Projektwahl, Methode, Pfad und Köpfe aus
// den Fuzz-Bytes gegen kleine Projekte im Speicher; jede Antwort wird ganz nachgerechnet.
//
// Eingabe (Text, damit Saaten lesbar bleiben):
//   Byte 0 (mod 8): 0–3 klein, 4 fern (lokale Köpfe bei Bedarf, ein Kopf beschädigt),
//                   5 groß (ein Eintrag über 64 MiB), 6 kaputt (Öffnen scheitert), 7 ohne Projekt
//   dann „METHODE PFAD“ bis zum ersten Zeilenende, danach Kopfzeilen „Name: Wert“.
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <sodium.h>

#include "gegenprobe.hpp"
#include "hexziffer.hpp"
#include "lesedienst.hpp"
#include "speicher_quelle.hpp"
#include "zip_bau.hpp"

namespace {

using gegenprobe::kMiB;
using vl::Bytes;

// Expected state of one directory entry: offsets of its local header and of its data within the
// project image, and the size that answers must name. The two flags mark entries whose bytes
// cannot be delivered; such entries still appear in the index with their size, so only answers
// that read content turn into 500.
struct Inhalt {
  std::uint64_t kopf, daten, groesse;
  bool kopfKaputt = false;
  bool ueberEnde = false;  // die genannte Größe reicht über das Dateiende
};

// Größe nahe 2^64, wie sie ein entfernter Container nennen kann: der Kopf wird erst bei
// der ersten Nutzung geprüft, Range und Köpfe der Antwort entstehen vorher.
constexpr std::uint64_t kRiesig = 18446744073709551614u;

// One test project with both sides of the comparison: `quelle` feeds the service, `bytes` and
// `eintraege` feed the expected answers. Both sides must describe the same bytes, so damage has to
// be done before `quelle` is created.
struct Projektbild {
  std::string kennung;
  vl::Kopfmodus modus = vl::Kopfmodus::sofort;
  Bytes bytes;                                  // zum Nachrechnen der Antworten
  std::shared_ptr<const vl::SpeicherQuelle> quelle;  // einmal kopiert, bei jedem Öffnen geteilt
  std::map<std::string, Inhalt> eintraege;      // wie das Verzeichnis sie sehen muss
};

// Byte i depends on position and seed, so a shifted slice or a mixed-up entry shows. With seed 1,
// byte 0 is 17 and byte 256 is 17 again, but byte 512 is 18 because of `i >> 9`. The pattern
// repeats only after 131072 bytes.
vl::Bytes muster(std::size_t n, unsigned saat) {
  vl::Bytes b(n);
  for (std::size_t i = 0; i < n; ++i) b[i] = static_cast<std::uint8_t>((i * 131 + saat * 17 + (i >> 9)) & 0xFF);
  return b;
}

vltest::ZipTeil teil(std::string name, Bytes daten, bool zip64 = false) {
  vltest::ZipTeil t;
  t.name = std::move(name);
  t.daten = std::move(daten);
  t.zip64 = zip64;
  return t;
}

// Die Einträge des kleinen Projekts: Endungen aller Inhaltstypen, leere Einträge, ein
// Ordnername, Prozent und Plus im Namen, ungültiges UTF-8, ZIP64, ein doppelter Name.
std::vector<std::pair<vltest::ZipTeil, std::string>> kleineTeile() {
  // Each pair holds the entry as written to the archive and the name under which the directory
  // must list it.
  std::vector<std::pair<vltest::ZipTeil, std::string>> t;
  auto dazu = [&](std::string name, Bytes daten, bool zip64 = false, std::string gesehen = "") {
    // An empty `gesehen` means the name is listed unchanged. The copy must be made before the next
    // line moves `name` away.
    if (gesehen.empty()) gesehen = name;
    t.emplace_back(teil(std::move(name), std::move(daten), zip64), std::move(gesehen));
  };
  dazu("manifest.json", vltest::bytes(R"({"format":1})"));
  dazu("project.json", vltest::bytes(R"({"name":"x","leitungen":[{"id":"L1","achse":[[0,0,0],[1,0,0]]}]})"));
  dazu("doppelt.bmp", vltest::bytes("erst"));
  dazu("media/Schacht 12 \xC3\xA4.JPG", muster(3000, 1));
  dazu("leer.json", {});
  dazu("ordner/", {});
  dazu("doku/bericht.pdf", muster(700, 2));
  dazu("name mit %41 und +.png", muster(50, 3));
  // The lone byte FF is not valid UTF-8, so the listed name carries U+FFFD (EF BF BD) in its
  // place.
  dazu("fehl\xFFname.webp", muster(20, 4), false, "fehl\xEF\xBF\xBDname.webp");
  dazu("video/L1.mp4", muster(5000, 5), true);
  dazu("ohne", muster(10, 6));
  dazu("x.GIF", vltest::bytes("G"));
  dazu("doppelt.bmp", vltest::bytes("danach gilt"));
  return t;
}

// `kaputterKopf`: Signatur dieses lokalen Kopfes gelöscht; `komprimiert`: dieser Satz
// (der erste seines Namens) nennt Methode 8.
Projektbild bild(std::string kennung, const std::vector<std::pair<vltest::ZipTeil, std::string>>& teile,
                 bool zip64Ende, vl::Kopfmodus modus, std::optional<std::string> kaputterKopf = {},
                 std::optional<std::string> komprimiert = {}) {
  // Builds the archive first and damages the finished bytes afterwards, using the offsets that
  // `bauen` reports. Those offset lists run parallel to `teile`, so index i means the same entry
  // in both.
  vltest::ZipBau bau;
  for (const auto& [t, gesehen] : teile) bau.eintrag(t);
  if (zip64Ende) bau.zip64Ende();
  vltest::ZipDatei z = bau.bauen();
  Projektbild p;
  p.kennung = std::move(kennung);
  p.modus = modus;
  for (std::size_t i = 0; i < teile.size(); ++i) {
    Inhalt e{z.kopf[i], z.daten[i], teile[i].first.daten.size()};
    if (kaputterKopf && teile[i].first.name == *kaputterKopf) {
      // Only the local header is overwritten; the entry therefore stays listed and fails only when
      // its content is read.
      vltest::setze32(z.bytes, z.kopf[i], 0);  // Signatur des lokalen Kopfes
      e.kopfKaputt = true;
    }
    if (komprimiert && teile[i].first.name == *komprimiert) {
      vltest::setze16(z.bytes, z.satz[i] + vltest::feld::kMethode, 8);
      // Reset after the first hit, so with a duplicate name only the first record names method 8.
      // In "kaputt.vl3d" the later `doppelt.bmp` stays intact, and opening is still expected to
      // fail.
      komprimiert.reset();
    }
    p.eintraege[teile[i].second] = e;  // ein späterer gleicher Name ersetzt den früheren
  }
  p.bytes = std::move(z.bytes);
  p.quelle = std::make_shared<const vl::SpeicherQuelle>(p.bytes);
  return p;
}

// Holds the four projects and the eight services for the whole run. `platz` opens projects through
// a callback that captures `this`, so a Welt must not be copied or moved. The images are declared
// before `platz` and are thus ready before any service can ask for one.
struct Welt {
  Projektbild klein, fern, gross, kaputt;
  std::string kaputtMeldung;
  vl::Projektplatz platz;
  std::vector<std::unique_ptr<vl::Lesedienst>> dienste;  // je Projektwahl

  Welt()
      : klein(bild("klein.vl3d", kleineTeile(), false, vl::Kopfmodus::sofort)),
        fern(bild("fern.vl3d",
                  [] {
                    auto t = kleineTeile();
                    t.emplace_back(teil("kaputt.jpg", muster(40, 7)), "kaputt.jpg");
                    vltest::ZipTeil riesig = teil("riesig.mp4", muster(30, 9));
                    // The 32-bit size fields carry `kVoll32`, and the ZIP64 extra field (0x0001)
                    // names both sizes as 2^64−2, although only 30 bytes of data are there.
                    riesig.groesse32 = riesig.komprimiert32 = vltest::kVoll32;
                    riesig.zentralExtra = vltest::block(0x0001, vltest::werte64({kRiesig, kRiesig}));
                    t.emplace_back(std::move(riesig), "riesig.mp4");
                    return t;
                  }(),
                  true, vl::Kopfmodus::beiBedarf, "kaputt.jpg")),
        gross(bild("gross.vl3d",
                   {{teil("video/gross.mp4", muster(64 * kMiB + 1, 8), true), "video/gross.mp4"},
                    {teil("klein.json", vltest::bytes("{}")), "klein.json"}},
                   true, vl::Kopfmodus::sofort)),
        kaputt(bild("kaputt.vl3d", kleineTeile(), false, vl::Kopfmodus::sofort, {}, "doppelt.bmp")),
        kaputtMeldung(std::string(vl::meldung::kKompression) + "doppelt.bmp"),
        platz([this](const std::string& k) { return oeffnen(k); }) {
    // `bild` recorded the 30 real bytes as the size. The directory must report the size named in
    // the extra field, so the expectation is corrected here.
    Inhalt& riesig = fern.eintraege.at("riesig.mp4");
    riesig.groesse = kRiesig;
    riesig.ueberEnde = true;
    // The position in `dienste` is the project choice from byte 0: 0–3 klein, 4 fern, 5 gross, 6
    // kaputt, and below 7 without a project. The choice of `p` in LLVMFuzzerTestOneInput must
    // follow the same order.
    for (const char* k : {"klein.vl3d", "klein.vl3d", "klein.vl3d", "klein.vl3d", "fern.vl3d",
                          "gross.vl3d", "kaputt.vl3d"})
      dienste.push_back(std::make_unique<vl::Lesedienst>(platz, std::vector<std::string>{"--flag", k}));
    dienste.push_back(std::make_unique<vl::Lesedienst>(platz, std::vector<std::string>{"-v"}));
  }

  const Projektbild* projekt(const std::string& kennung) const {
    for (const Projektbild* p : {&klein, &fern, &gross, &kaputt})
      if (p->kennung == kennung) return p;
    return nullptr;
  }

  // Callback of `platz`. It shares the project's `quelle` and reads the directory in the project's
  // header mode; for "kaputt.vl3d" this yields the error that `kaputtMeldung` spells out. An
  // unknown identifier aborts the run.
  vl::Ergebnis<std::shared_ptr<vl::Verzeichnis>> oeffnen(const std::string& kennung) const {
    const Projektbild* p = projekt(kennung);
    VL_PRUEFEN(p != nullptr, "unbekannte Kennung " + kennung);
    return vl::verzeichnisLesen(p->quelle, p->bytes.size(), kennung, p->modus);
  }
};

Welt& welt() {
  // Built at the first input and kept for all later ones, including the image of over 64 MiB.
  // State inside the services therefore carries over between inputs, and expectations must not
  // depend on a fresh start.
  static Welt w;
  return w;
}

std::string klein(std::string_view s) {
  std::string k(s);
  for (char& c : k)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return k;
}

// Names compare without regard to ASCII case and the first match wins, so a second Range header
// has no effect. The pointer refers into `k`; nullptr means the header is absent.
const std::string* ersterKopf(const vl::Kopfzeilen& k, std::string_view name) {
  for (const auto& [n, w] : k)
    if (klein(n) == klein(name)) return &w;
  return nullptr;
}

// A Range value with any other byte counts as no Range at all. Header lines are split at LF only,
// so "bytes=0-1" followed by CR LF keeps its CR, and a small entry is expected whole with 200
// instead of 206.
bool sichtbar(std::string_view s) {
  for (const char c : s)
    if (!((c >= ' ' && c <= '~') || c == '\t')) return false;
  return true;
}

// Without a dot the whole name is taken as the ending: "ohne" becomes application/octet-stream,
// while an entry called "json" would be application/json. Case does not matter, so "x.GIF" gives
// image/gif.
std::string typNachEndung(const std::string& name) {
  const auto punkt = name.rfind('.');
  const std::string e = klein(punkt == std::string::npos ? name : name.substr(punkt + 1));
  if (e == "json") return "application/json";
  if (e == "jpg" || e == "jpeg") return "image/jpeg";
  if (e == "png" || e == "gif" || e == "webp" || e == "bmp") return "image/" + e;
  if (e == "mp4") return "video/mp4";
  return "application/octet-stream";
}

// These four open every answer in exactly this order. `pruefeAllgemein` compares the first four
// headers with them, and the expectations append theirs behind.
const vl::Kopfzeilen kBasis = {
    {"Access-Control-Allow-Origin", "*"},
    {"Access-Control-Allow-Headers", "Range"},
    {"Access-Control-Expose-Headers", "Content-Range, Content-Length, Accept-Ranges"},
    {"Cache-Control", "no-store"}};

// Was der Dienst antworten muss. Fehlerdokumente tragen die Meldung in `meldung` statt im Inhalt.
struct Erwartung {
  int status;
  vl::Kopfzeilen koepfe;
  Bytes inhalt;
  std::optional<std::string> meldung;
  // Set for "/index": `inhalt` stays empty, and `pruefeIndex` examines the parsed document instead
  // of comparing bytes.
  bool index = false;
};

// Error answers are expected without Content-Length. The text goes into `meldung` and is compared
// as the only field, "fehler", of the JSON document.
Erwartung fehlerErwartung(int status, std::string meldung) {
  vl::Kopfzeilen k = kBasis;
  k.emplace_back("Content-Type", "application/json");
  return {status, k, {}, std::move(meldung)};
}

// Die Prüfsumme eines Bereichs, nachgerechnet mit libsodium über die Bytes des Projektbilds; auch
// HEAD rechnet, so dass ein kaputter Eintrag dort ebenso 500 gibt.
Erwartung summenErwartung(const Projektbild& p, const Inhalt& e, const std::string& name, std::uint64_t erstes,
                          std::uint64_t laenge, bool head) {
  if (laenge > 0 && e.kopfKaputt) return fehlerErwartung(500, std::string(vl::meldung::kEintragBeschaedigt) + name);
  if (laenge > 0 && e.ueberEnde) return fehlerErwartung(500, std::string(vl::meldung::kUeberDateiende) + name);
  Erwartung erw{200, kBasis, {}, {}};
  erw.koepfe.emplace_back("Content-Type", "text/plain");
  // SHA-256 has 32 bytes, hence 64 hex digits. HEAD names the same length but carries no body.
  erw.koepfe.emplace_back("Content-Length", "64");
  if (!head) {
    unsigned char h[crypto_hash_sha256_BYTES];
    crypto_hash_sha256(h, p.bytes.data() + e.daten + erstes, laenge);
    const std::string hex = vl::hexText(h, sizeof h);
    erw.inhalt.assign(hex.begin(), hex.end());
  }
  return erw;
}

Erwartung erwarten(const Projektbild* p, const std::string& kaputtMeldung, const vl::Anfrage& a) {
  // The order of the checks in this function is the precedence of the answers. OPTIONS comes
  // before the broken project, so it gives 204 even there; without a project every request gives
  // 204.
  if (a.methode == "OPTIONS" || p == nullptr) return {204, kBasis, {}, {}};
  if (p->kennung == "kaputt.vl3d") return fehlerErwartung(500, kaputtMeldung);
  const std::string pfad = a.pfad.empty() ? "/" : a.pfad;
  if (pfad == "/index") {
    Erwartung e{200, kBasis, {}, {}, true};
    e.koepfe.emplace_back("Content-Type", "application/json");
    return e;
  }
  const bool summe = pfad.starts_with("/sha256/");
  if (!summe && pfad.substr(0, 3) != "/e/") return fehlerErwartung(404, "Unbekannte Adresse");
  // Percent decoding comes first, then invalid UTF-8 is replaced: "fehl%FFname.webp" becomes the
  // listed name with U+FFFD. Decoding runs once, so the entry with a literal "%41" is reached only
  // through "%2541"; "%41" would turn into "A" and give 404.
  const std::string name = gegenprobe::browserDekodiert(gegenprobe::prozentRoh(pfad.substr(summe ? 8 : 3)));
  const auto it = p->eintraege.find(name);
  if (it == p->eintraege.end()) return fehlerErwartung(404, "Fehlt in Projektdatei: " + name);
  const Inhalt& e = it->second;

  const std::string* range = ersterKopf(a.kopfzeilen, "Range");
  std::optional<gegenprobe::ErwarteterBereich> b;
  if (range && sichtbar(*range)) {
    // Checksums cover the full range, content is cut to the window. For `video/gross.mp4` with
    // 67108865 bytes, "bytes=0-" gives 0–4194303 under "/e/", but 0–67108864 under "/sha256/".
    b = gegenprobe::bereich(*range, e.groesse, !summe);
    if (!b) {
      vl::Kopfzeilen k = kBasis;
      k.emplace_back("Content-Range", "bytes */" + std::to_string(e.groesse));
      return {416, k, {}, {}};
    }
  } else if (!summe && e.groesse > 64 * kMiB) {
    // Exactly 64 MiB would still be served whole; `video/gross.mp4` is one byte larger. Checksums
    // are exempt from the limit.
    return fehlerErwartung(400, "Großer Eintrag: bitte Byte-Bereich anfragen");
  }
  const std::uint64_t erstes = b ? b->erstes : 0;
  const std::uint64_t laenge = b ? b->letztes - b->erstes + 1 : e.groesse;
  if (summe) return summenErwartung(*p, e, name, erstes, laenge, a.methode == "HEAD");
  Erwartung erw{b ? 206 : 200, kBasis, {}, {}};
  // HEAD reads no content here, so a damaged entry still gives its normal headers, unlike with
  // checksums.
  if (a.methode != "HEAD" && laenge > 0) {
    if (e.kopfKaputt) return fehlerErwartung(500, std::string(vl::meldung::kEintragBeschaedigt) + name);
    // Applies to any non-empty range: "bytes=0-9" of `riesig.mp4` must fail too, although those
    // ten bytes exist.
    if (e.ueberEnde) return fehlerErwartung(500, std::string(vl::meldung::kUeberDateiende) + name);
    const auto anfang = p->bytes.begin() + static_cast<std::ptrdiff_t>(e.daten + erstes);
    erw.inhalt.assign(anfang, anfang + static_cast<std::ptrdiff_t>(laenge));
  }
  // The headers are compared as a sequence, so the order of these additions matters.
  erw.koepfe.emplace_back("Content-Type", typNachEndung(name));
  erw.koepfe.emplace_back("Accept-Ranges", "bytes");
  erw.koepfe.emplace_back("Content-Length", std::to_string(laenge));
  if (b)
    erw.koepfe.emplace_back("Content-Range", "bytes " + std::to_string(b->erstes) + "-" +
                                                 std::to_string(b->letztes) + "/" + std::to_string(e.groesse));
  return erw;
}

std::string alsText(const Bytes& b) { return std::string(b.begin(), b.end()); }

// Die Invarianten, die jede Antwort erfüllen muss, unabhängig von der Nachrechnung.
void pruefeAllgemein(const vl::Anfrage& a, const vl::Antwort& r) {
  static constexpr int kErlaubt[] = {200, 204, 206, 400, 404, 416, 500};
  bool erlaubt = false;
  for (const int s : kErlaubt) erlaubt = erlaubt || r.status == s;
  VL_PRUEFEN(erlaubt, "Status " + std::to_string(r.status));
  VL_PRUEFEN(r.kopfzeilen.size() >= 4 && vl::Kopfzeilen(r.kopfzeilen.begin(), r.kopfzeilen.begin() + 4) == kBasis,
             "Basisköpfe fehlen oder stehen anders");
  const std::string* laenge = r.kopf("Content-Length");
  if (r.status == 200 || r.status == 206) VL_PRUEFEN(laenge || !a.pfad.starts_with("/e/"), "ohne Content-Length");
  const std::optional<std::uint64_t> n = laenge ? gegenprobe::zahl(*laenge) : std::nullopt;
  // `zahl` also accepts "+64" or "064"; comparing with the rewritten number admits only the plain
  // form.
  if (laenge) VL_PRUEFEN(n && *laenge == std::to_string(*n), "Content-Length " + *laenge);
  if (laenge && a.methode != "HEAD") VL_PRUEFEN(*n == r.inhalt.size(), "Content-Length ≠ Inhalt");
  const std::string* bereich = r.kopf("Content-Range");
  // Guarantees that `bereich` is not null where the 206 and 416 checks below dereference it.
  VL_PRUEFEN((bereich != nullptr) == (r.status == 206 || r.status == 416), "Content-Range beim Status");
  if (r.status == 206) {
    const std::string& cr = *bereich;
    const auto strich = cr.find('-'), schnitt = cr.find('/');
    VL_PRUEFEN(cr.starts_with("bytes ") && strich != std::string::npos && schnitt != std::string::npos &&
                   strich < schnitt, "Content-Range " + cr);
    const auto erstes = gegenprobe::zahl(cr.substr(6, strich - 6));
    const auto letztes = gegenprobe::zahl(cr.substr(strich + 1, schnitt - strich - 1));
    const auto gesamt = gegenprobe::zahl(cr.substr(schnitt + 1));
    VL_PRUEFEN(erstes && letztes && gesamt && *erstes <= *letztes && *letztes < *gesamt,
               "Content-Range " + cr);
    VL_PRUEFEN(n && *n == *letztes - *erstes + 1 && *n <= 32 * kMiB, "Content-Range " + cr + " zur Länge");
  }
  if (r.status == 416) VL_PRUEFEN(bereich->starts_with("bytes */") && r.inhalt.empty(), "416 " + *bereich);
}

void pruefeIndex(const Projektbild& p, const vl::Antwort& r) {
  const auto j = nlohmann::json::parse(alsText(r.inhalt), nullptr, false);
  VL_PRUEFEN(!j.is_discarded() && j.is_object(), "Index kein JSON");
  VL_PRUEFEN(j.size() == 4 && j["kennung"] == p.kennung && j["name"] == p.kennung &&
                 j["groesse"] == p.bytes.size(), "Kopf des Index");
  const auto& eintraege = j["eintraege"];
  // The small project writes 13 entries but lists 12 names, since the duplicate counts once. Equal
  // counts plus the lookup of each expected name rule out surplus entries.
  VL_PRUEFEN(eintraege.is_object() && eintraege.size() == p.eintraege.size(), "Einträge des Index");
  for (const auto& [name, e] : p.eintraege) {
    VL_PRUEFEN(eintraege.contains(name), "Index ohne " + name);
    const auto& x = eintraege[name];
    VL_PRUEFEN(x.size() == 2 && x["groesse"] == e.groesse, "Größe im Index: " + name);
    // Bei Bedarf gelesene Köpfe: Kopfoffset bis zur ersten Nutzung, danach Datenoffset.
    const bool offsetStimmt = x["offset"] == e.daten || (p.modus == vl::Kopfmodus::beiBedarf && x["offset"] == e.kopf);
    VL_PRUEFEN(offsetStimmt, "Offset im Index: " + name);
  }
}

// Was ein Transport aus der Beschreibung macht: der Ausschnitt über eine Sendung in kleinen
// Stücken gelesen, 500 mit Meldung, wenn schon das erste scheitert. Ein Fehler danach hieße einen
// zu kurzen Inhalt und fällt bei der Nachrechnung auf.
vl::Antwort gesendet(vl::Antwort r) {
  // Answers without `ausschnitt` already carry their whole content and pass unchanged.
  if (!r.ausschnitt) return r;
  auto s = vl::Sendung::beginnen(r.ausschnitt);
  if (!s) return vl::fehlerAntwort(500, s.error());
  std::uint8_t stueck[7919];
  while (true) {
    auto n = (*s)->lesen(stueck, sizeof stueck);
    if (!n || *n == 0) break;
    r.inhalt.insert(r.inhalt.end(), stueck, stueck + *n);
  }
  r.ausschnitt = {};
  return r;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* daten, std::size_t laenge) {
  Welt& w = welt();
  if (laenge == 0) return 0;
  // The digits "0" to "7" have codes 48 to 55 and so map to 0 to 7, which keeps seeds readable.
  const std::size_t wahl = daten[0] % 8;
  std::string_view rest(reinterpret_cast<const char*>(daten) + 1, laenge - 1);

  vl::Anfrage a;
  const auto zeile = rest.find('\n');
  const std::string_view erste = rest.substr(0, zeile);
  rest = zeile == std::string_view::npos ? std::string_view{} : rest.substr(zeile + 1);
  // Only the first space separates, so paths may contain spaces. Without one, the whole line is
  // the method and the path is empty.
  const auto leer = erste.find(' ');
  a.methode = std::string(erste.substr(0, leer));
  a.pfad = leer == std::string_view::npos ? "" : std::string(erste.substr(leer + 1));
  while (!rest.empty()) {
    const auto ende = rest.find('\n');
    std::string_view z = rest.substr(0, ende);
    rest = ende == std::string_view::npos ? std::string_view{} : rest.substr(ende + 1);
    const auto doppelpunkt = z.find(':');
    std::string_view wert = doppelpunkt == std::string_view::npos ? "" : z.substr(doppelpunkt + 1);
    // Removes a single space; further whitespace and a trailing CR remain part of the value. A
    // line without a colon becomes a name with an empty value, and an empty line does not end the
    // headers.
    if (wert.starts_with(' ')) wert.remove_prefix(1);
    a.kopfzeilen.emplace_back(std::string(z.substr(0, doppelpunkt)), std::string(wert));
  }

  const vl::Lesedienst& dienst = *w.dienste[wahl];
  const Projektbild* p = wahl == 7 ? nullptr
                         : wahl < 4 ? &w.klein
                         : wahl == 4 ? &w.fern
                         : wahl == 5 ? &w.gross
                                     : &w.kaputt;
  // The content must be read out before the checks, since they compare `inhalt` and its length.
  const vl::Antwort r = gesendet(dienst.beschreiben(a));
  pruefeAllgemein(a, r);

  const Erwartung e = erwarten(p, w.kaputtMeldung, a);
  VL_PRUEFEN(r.status == e.status, "Status " + std::to_string(r.status) + " statt " + std::to_string(e.status) +
                                       " für " + a.methode + " " + a.pfad);
  vl::Kopfzeilen koepfe = e.koepfe;
  // Die Länge des Indexdokuments prüft pruefeIndex über seinen Inhalt.
  if (e.index) koepfe.emplace_back("Content-Length", std::to_string(r.inhalt.size()));
  VL_PRUEFEN(r.kopfzeilen == koepfe, "Köpfe für " + a.methode + " " + a.pfad);
  if (e.meldung) {
    const auto j = nlohmann::json::parse(alsText(r.inhalt), nullptr, false);
    VL_PRUEFEN(!j.is_discarded() && j.is_object() && j.size() == 1 && j["fehler"] == *e.meldung,
               "Fehlerdokument " + alsText(r.inhalt) + " statt " + *e.meldung);
  } else if (e.index) {
    pruefeIndex(*p, r);
  } else {
    VL_PRUEFEN(r.inhalt == e.inhalt, "Inhalt für " + a.methode + " " + a.pfad);
  }
  return 0;
}
