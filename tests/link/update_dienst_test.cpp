// Aktualisierung über echtes HTTP gegen den eigenen Fehlerserver: Manifest in beiden Formen, 204,
// gleiche und ältere Versionen, Fehlerstatus, Fristen, Download mit und ohne Länge, jede Signatur,
// die nicht passt (vom echten minisign), signierte Angaben, die dem Manifest widersprechen, und
// Antworten, die größer sind als erlaubt.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <random>

#include "fehlerserver.hpp"
#include "minisign.hpp"
#include "speicher_ziel.hpp"
#include "update_dienst.hpp"
#include "update_fassung.hpp"
#include "update_signatur.hpp"

namespace {

using namespace vltest;
namespace fs = std::filesystem;
namespace m = vl::meldung;
using vl::Bytes;

// Drives the search for an update and its download over real HTTP and compares results, messages
// and request counts with what each case expects. Most tests change the fixture's manifest,
// status, download settings or delivered bytes, then call updateSuchen, or fund() and updateLaden
// with a target in memory. The server's handler reads those fields when a request arrives, so a
// change takes effect with the next request and needs no new server. Counts of requests refer to
// the time since the last vergessen(), which therefore has to come before the call under test.
Bytes zufall(std::size_t n, unsigned saat) {
  Bytes b(n);
  std::mt19937 z(saat);
  // The generator yields 32 bits and the cast keeps the low 8. The same seed gives the same bytes
  // in each run, so a failure can be repeated.
  for (auto& c : b) c = static_cast<std::uint8_t>(z());
  return b;
}

// Built from the iterator range and not from a C string, so zero bytes in the random data do not
// cut the text short.
std::string text(const Bytes& b) { return std::string(b.begin(), b.end()); }

// Der vertrauenswürdige Kommentar, mit dem die Fassung 0.19.0 veröffentlicht wird.
constexpr const char* kKommentar = "velorin-viewer 0.19.0 linux-x86_64";

class UpdateDienst : public ::testing::Test {
 protected:
  // The manifest is filled in the body and not in the initialiser list because it needs the
  // address of the running server and a signature over a file that has to exist first.
  UpdateDienst()
      : schluessel_(tmp_.pfad(), "test"),
        fremd_(tmp_.pfad(), "fremd"),
        server_([this](const HttpAnfrage& a) { return antworten(a); }) {
    // Has to come before signatur(), which signs the file on disk.
    vl::test::schreibe(datei_, text(update_));
    manifest_ = {{"version", "0.19.0"},
                 {"notes", "Neu: <b>Messen</b>"},
                 {"pub_date", "2026-11-24T23:30:00-02:00"},
                 {"url", server_.adresse("/neu/velorin-viewer")},
                 {"signature", signatur()}};
  }

  // Signs datei_, which holds update_. Bytes put into ausgeliefert_ are not signed, and that is
  // how a test delivers something the signature does not cover.
  std::string signatur(bool vorgehasht = true, const std::string& kommentar = kKommentar) const {
    return schluessel_.signatur(datei_, vorgehasht, kommentar);
  }

  // Knows two paths and answers 404 to the rest; the case with a wrong download address relies on
  // that.
  HttpAntwort antworten(const HttpAnfrage& a) {
    if (a.pfad == "/latest-viewer.json") {
      // A 204 answer carries no body, so its text stays empty.
      if (manifestStatus_ != 200) return textAntwort(manifestStatus_, manifestStatus_ == 204 ? "" : "Fehlerseite");
      HttpAntwort t = textAntwort(200, manifest_.dump());
      t.koepfe = {{"Content-Type", "application/json"}};
      // A body without end cannot announce a length, so both switches go together.
      t.endlos = t.ohneLaenge = manifestEndlos_;
      return t;
    }
    if (a.pfad == "/neu/velorin-viewer") {
      // Works on a copy, so the settings in download_ stay as the test made them.
      HttpAntwort t = download_;
      // The casts give both branches the same type and view the member's bytes without copying
      // 300000 of them. The members must stay unchanged while an answer is being sent.
      t.fremderInhalt = ausgeliefert_.empty() ? std::span<const std::uint8_t>(update_) : std::span<const std::uint8_t>(ausgeliefert_);
      return t;
    }
    return textAntwort(404, "fehlt");
  }

  // Builds fresh settings for each call, so a test can alter its copy without touching the next
  // one. With 0.18.0 running, the default manifest for 0.19.0 counts as newer.
  vl::UpdateEinstellungen einstellungen() const {
    vl::UpdateEinstellungen e;
    e.endpunkte = {server_.adresse("/latest-viewer.json")};
    e.oeffentlicherSchluessel = schluessel_.oeffentlichBase64();
    e.aktuelleVersion = "0.18.0";
    e.frist = std::chrono::seconds(5);
    // The test server speaks plain HTTP; without this permission the search refuses its address
    // before asking.
    e.httpErlaubt = true;
    return e;
  }

  // The outer level of f is an error, the inner one says whether something was found. Both
  // failures throw, because ASSERT macros cannot be used in a function that returns a value; the
  // test framework reports the exception as a failure of the test.
  vl::UpdateFund fund() {
    auto f = vl::updateSuchen(einstellungen());
    if (!f || !*f) throw std::runtime_error("kein Update gefunden");
    return **f;
  }

  // Leere Meldung: das Update ist ganz im Ziel; sonst genau diese Meldung.
  void geladenOderAbgelehnt(const vl::Ergebnis<std::uint64_t>& b, const SpeicherZiel& ziel, const std::string& meldung) {
    // A failing ASSERT leaves just this helper, so a caller's loop goes on with its next case.
    if (meldung.empty()) {
      ASSERT_TRUE(b) << b.error();
      EXPECT_EQ(*b, update_.size());
      EXPECT_EQ(ziel.bytes, update_);
    } else {
      // Nothing is said here about what the target holds after a rejection; parts may already have
      // been written.
      ASSERT_FALSE(b);
      EXPECT_EQ(b.error(), meldung);
    }
  }

  // Counts by path, so the manifest request made by fund() does not disturb the number.
  int downloads() const {
    int n = 0;
    for (const auto& a : server_.anfragen()) n += a.pfad == "/neu/velorin-viewer";
    return n;
  }

  // Declared first, because the keys and datei_ are created from its path.
  TempOrdner tmp_;
  // Two key pairs in the same folder, told apart by name. The settings name just the public key of
  // schluessel_, so what fremd_ signs has to be rejected.
  MinisignSchluessel schluessel_, fremd_;
  Bytes update_ = zufall(300000, 1);
  fs::path datei_ = tmp_.pfad() / "velorin-viewer";
  nlohmann::json manifest_;
  int manifestStatus_ = 200;
  bool manifestEndlos_ = false;
  HttpAntwort download_;
  Bytes ausgeliefert_;  // leer: das signierte Update
  // Declared last, so the fields its handler reads exist before the server starts and are
  // destroyed after it.
  FehlerServer server_;
};

TEST_F(UpdateDienst, NeuereVersionGefundenSonstNichts) {
  const auto f = vl::updateSuchen(einstellungen());
  ASSERT_TRUE(f) << f.error();
  // Success alone does not mean an update: the first check excludes an error, this one an empty
  // result.
  ASSERT_TRUE(*f);
  EXPECT_EQ((*f)->eintrag.version, "0.19.0");
  EXPECT_EQ((*f)->aktuell, "0.18.0");
  EXPECT_EQ((*f)->eintrag.notizen, "Neu: <b>Messen</b>");
  EXPECT_EQ((*f)->eintrag.veroeffentlicht, "2026-11-24T23:30:00-02:00");
  EXPECT_EQ((*f)->eintrag.url, server_.adresse("/neu/velorin-viewer"));
  // One request in all: the search fetches the manifest and does not start the download.
  ASSERT_EQ(server_.anfragen().size(), 1u);
  EXPECT_EQ(server_.anfragen()[0].methode, "GET");
  EXPECT_EQ(server_.anfragen()[0].kopf("user-agent"), "Velorin-Viewer/0.18.0");

  // Version → gefunden oder nicht (verglichen mit 0.18.0).
  const std::pair<const char*, bool> versionen[] = {
      {"0.18.0", false}, {"v0.18.0", false}, {"0.17.9", false}, {"0.18.0-rc.1", false}, {"0.18.0+build.7", false},
      {"0.18.1-beta.1", true}, {"1.0.0", true}, {"0.18.10", true},
  };
  // A pre-release ranks below its own version but above earlier ones: 0.18.0-rc.1 is not newer
  // than 0.18.0, while 0.18.1-beta.1 is. A build suffix does not count for the order, so
  // 0.18.0+build.7 is equal.
  for (const auto& [version, neuer] : versionen) {
    manifest_["version"] = version;
    // Die Signatur nennt dieselbe Fassung, wie eine Veröffentlichung es tut.
    const std::string_view ohneV = version[0] == 'v' ? version + 1 : version;
    // For "v0.18.0" in the manifest the comment reads "velorin-viewer 0.18.0 linux-x86_64"; the
    // leading v is dropped.
    manifest_["signature"] = signatur(true, "velorin-viewer " + std::string(ohneV) + " linux-x86_64");
    const auto g = vl::updateSuchen(einstellungen());
    ASSERT_TRUE(g) << version << ": " << g.error();
    EXPECT_EQ(g->has_value(), neuer) << version;
  }

  // Die Form unter „platforms“ mit `name` statt `version`.
  manifest_ = {{"name", "v0.20.0"},
               {"platforms",
                {{"windows-x86_64", {{"url", "https://x/w.exe"}, {"signature", "w"}}},
                 {"linux-x86_64", {{"url", server_.adresse("/neu/velorin-viewer")}, {"signature", "l"}}}}}};
  // The signature "l" cannot be read as one, yet the search offers the update. Rejecting it is
  // left to the download.
  const auto p = vl::updateSuchen(einstellungen());
  ASSERT_TRUE(p && *p) << (p ? "nichts" : p.error());
  // The version is handed on as written, including its v.
  EXPECT_EQ((*p)->eintrag.version, "v0.20.0");
  EXPECT_EQ((*p)->eintrag.signatur, "l");
  EXPECT_FALSE((*p)->eintrag.notizen);

  // The manifest still offers v0.20.0, so the empty result comes from the status alone.
  manifestStatus_ = 204;
  const auto leer = vl::updateSuchen(einstellungen());
  ASSERT_TRUE(leer) << leer.error();
  EXPECT_FALSE(*leer);
}

TEST_F(UpdateDienst, FehlerDerPruefung) {
  const std::pair<std::function<void()>, std::string> faelle[] = {
      {[&] { manifestStatus_ = 404; }, m::updateFehlerstatus(404)},
      {[&] { manifestStatus_ = 500; }, m::updateFehlerstatus(500)},
      {[&] { manifest_ = "kein Objekt"; }, "Das Update-Manifest ist kein gültiges JSON-Objekt"},
      {[&] { manifest_ = {{"version", "neu"}, {"url", "u"}, {"signature", "s"}}; }, "Ungültige Versionsangabe: neu"},
      {[&] { manifest_ = {{"version", "1.0.0"}, {"platforms", {{"windows-x86_64", {{"url", "u"}, {"signature", "s"}}}}}}; },
       "Das Update-Manifest enthält keinen Eintrag für linux-x86_64"},
      // Ein Manifest ohne Ende wird nicht bis zur Frist gesammelt.
      {[&] { manifestEndlos_ = true; }, m::manifestZuGross()},
  };
  // Status and endless flag are reset for each case, the manifest is not. That works because each
  // case that depends on the manifest's content replaces it whole. The endless case inherits the
  // one without a Linux entry and still expects the size message, so the limit applies before the
  // content is judged.
  for (const auto& [vorbereiten, meldung] : faelle) {
    manifestStatus_ = 200;
    manifestEndlos_ = false;
    vorbereiten();
    const auto f = vl::updateSuchen(einstellungen());
    ASSERT_FALSE(f) << meldung;
    EXPECT_EQ(f.error(), meldung);
  }

  // Unverschlüsseltes HTTP ohne Erlaubnis: es wird gar nicht erst gefragt.
  server_.vergessen();
  // The requests were forgotten just before, so an empty list below means that this call sent
  // nothing.
  auto e = einstellungen();
  e.httpErlaubt = false;
  EXPECT_EQ(vl::updateSuchen(e).error(), m::updateOhneTls(e.endpunkte[0]));
  EXPECT_TRUE(server_.anfragen().empty());
  // Auch mit Erlaubnis nur zu diesem Rechner.
  e.httpErlaubt = true;
  // The expected message is the refusal, not a failed connection, so the test does not depend on
  // reaching a foreign host.
  e.endpunkte = {"http://example.org:8080/latest-viewer.json"};
  EXPECT_EQ(vl::updateSuchen(e).error(), m::updateOhneTls(e.endpunkte[0]));
}

TEST_F(UpdateDienst, FristUndKeineVerbindung) {
  // Ein Server, der nie antwortet: die Frist gilt für die ganze Anfrage.
  FehlerServer stumm([](const HttpAnfrage&) {
    HttpAntwort a;
    a.stumm = true;
    return a;
  });
  auto e = einstellungen();
  e.frist = std::chrono::seconds(1);
  e.endpunkte = {stumm.adresse("/latest-viewer.json")};
  const auto f = vl::updateSuchen(e);
  ASSERT_FALSE(f);
  // The brackets hold the HTTP library's own description, so just the beginning is compared in
  // full and the reason is looked for separately.
  EXPECT_TRUE(f.error().starts_with("Keine Verbindung zum Update-Server (")) << f.error();
  EXPECT_NE(f.error().find("timed out"), std::string::npos) << f.error();

  // Ein Server, der das Manifest so langsam sendet, dass es die Frist überschreitet.
  FehlerServer langsam([](const HttpAnfrage&) {
    // 42 bytes in pieces of 4 make 11 pieces, and the 10 pauses between them take 1.5 seconds,
    // over the deadline of 1 second still set in e. Each pause is shorter than the deadline, so a
    // limit on silence alone would not trigger. The spaces are valid JSON, so the content gives no
    // other reason to fail.
    HttpAntwort a = textAntwort(200, std::string(40, ' ') + "{}");
    a.stueck = 4;
    a.stueckPause = std::chrono::milliseconds(150);
    return a;
  });
  e.endpunkte = {langsam.adresse("/latest-viewer.json")};
  EXPECT_NE(vl::updateSuchen(e).error().find("timed out"), std::string::npos);

  // Der erste Endpunkt scheitert, der zweite antwortet.
  e = einstellungen();
  // Port 1 on this machine stands for an endpoint that cannot be reached; the test assumes nothing
  // listens there.
  e.endpunkte = {"http://127.0.0.1:1/latest-viewer.json", server_.adresse("/latest-viewer.json")};
  const auto zweiter = vl::updateSuchen(e);
  ASSERT_TRUE(zweiter && *zweiter) << (zweiter ? "nichts" : zweiter.error());
  e.endpunkte = {"http://127.0.0.1:1/latest-viewer.json"};
  EXPECT_TRUE(vl::updateSuchen(e).error().starts_with("Keine Verbindung zum Update-Server ("));
}

TEST_F(UpdateDienst, LadenMitFortschrittUndPruefung) {
  for (const bool vorgehasht : {true, false}) {
    // Signed anew for each form, since fund() below takes the signature from the manifest.
    manifest_["signature"] = signatur(vorgehasht);
    for (const bool mitLaenge : {true, false}) {
      SCOPED_TRACE(std::string(vorgehasht ? "vorgehasht" : "Datei selbst") + (mitLaenge ? ", mit Länge" : ", ohne Länge"));
      download_ = HttpAntwort{};
      download_.ohneLaenge = !mitLaenge;
      // 300000 bytes in pieces of 65536 make 5 pieces. The pause keeps them apart on the way, so
      // that progress and writing happen in more than one step.
      download_.stueck = 65536;
      download_.stueckPause = std::chrono::milliseconds(5);
      std::uint64_t summe = 0;
      int aufrufe = 0, mitGesamt = 0;
      SpeicherZiel ziel;
      // The callback receives the size of the new piece, not the running total, so the test adds
      // the pieces up itself. The second value is there when the server announced a length.
      const auto b = vl::updateLaden(einstellungen(), fund(), [&](std::uint64_t stueck, std::optional<std::uint64_t> gesamt) {
        summe += stueck;
        ++aufrufe;
        if (gesamt) {
          ++mitGesamt;
          EXPECT_EQ(*gesamt, update_.size());
        }
      }, ziel);
      ASSERT_TRUE(b) << b.error();
      EXPECT_EQ(*b, update_.size());
      EXPECT_EQ(ziel.bytes, update_);
      EXPECT_EQ(summe, update_.size());
      EXPECT_GT(aufrufe, 1);
      EXPECT_GT(ziel.stuecke, 1);  // geschrieben, wie es ankam
      // The total has to come with each call or with none; a mixture would fail here.
      EXPECT_EQ(mitGesamt, mitLaenge ? aufrufe : 0);
      // Nur die alte Form liest das Geschriebene noch einmal am Stück.
      EXPECT_EQ(ziel.ganzGelesen, vorgehasht ? 0 : 1);
    }
  }
}

TEST_F(UpdateDienst, NichtBestaetigtHeisstNichtGeladen) {
  const auto kennung = vl::updateSchluesselLesen(schluessel_.oeffentlichBase64())->kennung;
  const auto fremdeKennung = vl::updateSchluesselLesen(fremd_.oeffentlichBase64())->kennung;
  // Unsere Signatur mit geänderter Kennung (Bytes 2 … 9 der Signaturdaten).
  std::string unsere = schluessel_.signaturText(datei_, true, kKommentar);
  // The signature data stand on the second line, after the untrusted comment; z1 is the index of
  // its first character.
  const auto z1 = unsere.find('\n') + 1;
  std::string zeile = unsere.substr(z1, unsere.find('\n', z1) - z1);
  // Four Base64 characters carry three bytes: characters 0 to 3 hold bytes 0 to 2, so character 4
  // begins with byte 3. Choosing between A and B ensures a change and keeps the line valid Base64.
  zeile[4] = zeile[4] == 'A' ? 'B' : 'A';  // das fünfte Zeichen trägt das zweite Byte der Kennung
  auto falscheKennung = unsere;
  falscheKennung.replace(z1, zeile.size(), zeile);
  // Reading it back ensures that the altered text is still a well-formed signature with another
  // key number. Otherwise the case below would fail for the wrong reason.
  const auto falsch = vl::updateSignaturLesen(base64(falscheKennung));
  ASSERT_TRUE(falsch) << falsch.error();
  ASSERT_NE(falsch->kennung, kennung);

  Bytes veraendert = update_;
  // Flips one bit and leaves the length as it was, so just the signature can reveal the change.
  veraendert[123456] ^= 0x20;
  struct Fall {
    const char* was;
    std::function<void()> vorbereiten;
    std::string meldung;
    // Says whether the download is requested, not whether it succeeds; none of these cases does.
    bool geladen;
  };
  const Fall faelle[] = {
      {"veränderte Datei", [&] { ausgeliefert_ = veraendert; }, m::kSignaturFalsch, true},
      {"abgeschnittene Datei", [&] { ausgeliefert_.assign(update_.begin(), update_.end() - 1); }, m::kSignaturFalsch, true},
      {"anderer Schlüssel", [&] { manifest_["signature"] = fremd_.signatur(datei_); },
       m::fremderSchluessel(fremdeKennung, kennung), true},
      {"falsche Kennung", [&] { manifest_["signature"] = base64(falscheKennung); },
       m::fremderSchluessel(falsch->kennung, kennung), true},
      {"kaputte Signaturdatei", [&] { manifest_["signature"] = base64("untrusted comment: x\nRUQ=\n"); },
       m::kSignaturUnlesbar, false},
      {"kein Base64", [&] { manifest_["signature"] = "kein base64"; }, m::kSignaturUnlesbar, false},
      {"Fehlerstatus", [&] { manifest_["url"] = server_.adresse("/gibt-es-nicht"); }, m::updateFehlerstatus(404), false},
      {"abgebrochen", [&] {
         // Announces 10 bytes more than are sent and then closes, so the client can tell that the
         // transfer is incomplete.
         download_.inhaltLaenge = update_.size() + 10;
         download_.ende = HttpAntwort::Ende::schliessen;
       }, "", true},
      {"http zu einem anderen Rechner", [&] { manifest_["url"] = "http://example.org/velorin-viewer"; },
       m::updateOhneTls("http://example.org/velorin-viewer"), false},
  };
  for (const auto& f : faelle) {
    SCOPED_TRACE(f.was);
    // Each case starts from a valid state, because the functions in the table change the fixture
    // and would otherwise affect the cases after them.
    manifest_["signature"] = signatur();
    manifest_["url"] = server_.adresse("/neu/velorin-viewer");
    ausgeliefert_.clear();
    download_ = HttpAntwort{};
    f.vorbereiten();
    server_.vergessen();
    SpeicherZiel ziel;
    const auto b = vl::updateLaden(einstellungen(), fund(), {}, ziel);
    ASSERT_FALSE(b);
    // Here an empty message means a connection error whose end comes from the HTTP library, not
    // success as in geladenOderAbgelehnt.
    if (f.meldung.empty()) EXPECT_TRUE(b.error().starts_with("Keine Verbindung zum Update-Server (")) << b.error();
    else EXPECT_EQ(b.error(), f.meldung);
    // A signature that cannot be read stops the update before any request for the file. One that
    // can be read but does not fit, even by its key number, is rejected after one request.
    EXPECT_EQ(downloads(), f.geladen ? 1 : 0);
  }

  // Ein über https gefundenes Update wird auch nur über https geladen.
  auto https = fund();
  // The find carries its own permission, and it counts although the settings passed along still
  // allow HTTP.
  https.httpErlaubt = false;
  server_.vergessen();
  SpeicherZiel ziel;
  EXPECT_EQ(vl::updateLaden(einstellungen(), https, {}, ziel).error(), m::updateOhneTls(https.eintrag.url));
  EXPECT_EQ(downloads(), 0);
}

// Was installiert wird, nennt der signierte Kommentar, nicht das Manifest: Programm, Version und
// Plattform müssen zu Manifest und laufendem Programm (0.18.0) passen, und nur eine neuere Fassung
// gilt. `neuer`: ob das Manifest allein eine neuere Version anbietet; dann weist schon die Prüfung
// einen Widerspruch ab. Geladen wird in jedem Fall, wie mit einem Eintrag aus einer früheren Prüfung.
TEST_F(UpdateDienst, SignierterKommentarBindetDasUpdate) {
  // Both forms of signature have to bind the comment in the same way, so the whole table runs
  // twice.
  for (const bool vorgehasht : {true, false}) {
    // Ohne -t schreibt minisign Zeitstempel und Dateinamen hinein (leerer Kommentar in der Tabelle).
    const std::string ohneKommentar = signatur(vorgehasht, "");
    // Taken from a finished signature because it contains a timestamp that the test cannot
    // predict.
    const std::string minisignKommentar = vl::updateSignaturLesen(ohneKommentar)->vertrauterKommentar;
    ASSERT_TRUE(minisignKommentar.starts_with("timestamp:")) << minisignKommentar;
    const struct {
      const char* was;
      const char* version;  // im Manifest
      std::string kommentar;
      bool neuer;
      std::string meldung;  // leer: angeboten, geladen und bestätigt
    } faelle[] = {
        {"neuere Fassung", "0.19.0", kKommentar, true, ""},
        {"Manifest mit „v“", "v0.19.0", kKommentar, true, ""},
        {"Vorabfassung", "0.19.0-rc.1", "velorin-viewer 0.19.0-rc.1 linux-x86_64", true, ""},
        {"ältere Fassung unter 99.0.0", "99.0.0", "velorin-viewer 0.17.0 linux-x86_64", true,
         m::andereVersionAlsManifest("0.17.0", "99.0.0")},
        {"laufende Fassung unter 99.0.0", "99.0.0", "velorin-viewer 0.18.0 linux-x86_64", true,
         m::andereVersionAlsManifest("0.18.0", "99.0.0")},
        {"Build-Angabe anders", "0.19.0+2", "velorin-viewer 0.19.0+1 linux-x86_64", true,
         m::andereVersionAlsManifest("0.19.0+1", "0.19.0+2")},
          {"laufende Fassung erneut", "0.18.0", "velorin-viewer 0.18.0 linux-x86_64", false,
         m::nichtNeuer("0.18.0", "0.18.0")},
        {"gleiche Version mit Build-Angabe", "0.18.0+7", "velorin-viewer 0.18.0+7 linux-x86_64", false,
         m::nichtNeuer("0.18.0+7", "0.18.0")},
        {"ältere Fassung", "0.17.0", "velorin-viewer 0.17.0 linux-x86_64", false, m::nichtNeuer("0.17.0", "0.18.0")},
        {"andere Plattform", "0.19.0", "velorin-viewer 0.19.0 windows-x86_64", true,
         m::fremdePlattform("windows-x86_64", "linux-x86_64")},
        {"anderes Programm", "0.19.0", "velorin-studio 0.19.0 linux-x86_64", true,
         m::fremdesProgramm("velorin-studio", "velorin-viewer")},
        {"Kommentar von minisign", "0.19.0", "", true, m::kommentarOhneFassung(minisignKommentar)},
        {"ohne Plattform", "0.19.0", "velorin-viewer 0.19.0", true, m::kommentarOhneFassung("velorin-viewer 0.19.0")},
    };
    for (const auto& f : faelle) {
      SCOPED_TRACE(std::string(f.was) + (vorgehasht ? ", vorgehasht" : ", Datei selbst"));
      manifest_["version"] = f.version;
      // The prepared signature is reused and not made again, since a new one could carry another
      // timestamp than the expected message.
      manifest_["signature"] = f.kommentar.empty() ? ohneKommentar : signatur(vorgehasht, f.kommentar);
      const auto gesucht = vl::updateSuchen(einstellungen());
      // A contradiction shows in the search when the manifest claims a newer version: 99.0.0 with
      // a comment for 0.17.0 is an error. With 0.18.0 or 0.17.0 in the manifest the search
      // succeeds and finds nothing, although the case has a message for the download.
      if (f.neuer && !f.meldung.empty()) {
        EXPECT_EQ(gesucht.error(), f.meldung);
      } else {
        ASSERT_TRUE(gesucht) << gesucht.error();
        EXPECT_EQ(gesucht->has_value(), f.neuer);
      }
      // Reads the entry directly from the manifest, because the search returns nothing to load for
      // the cases that are not newer or contradict themselves.
      auto eintrag = vl::updateManifestLesen(manifest_.dump(), "linux-x86_64");
      ASSERT_TRUE(eintrag) << eintrag.error();
      server_.vergessen();
      SpeicherZiel ziel;
      const auto b = vl::updateLaden(einstellungen(), vl::UpdateFund{*eintrag, "0.18.0", true}, {}, ziel);
      // One request even in the rejected cases, so a contradicting comment does not prevent the
      // download itself.
      EXPECT_EQ(downloads(), 1);
      geladenOderAbgelehnt(b, ziel, f.meldung);
    }
  }
  // Eine fremde Signatur wird abgelehnt, bevor ihr Kommentar etwas gilt: die Prüfung bietet das
  // Update an, wie das Manifest es nennt, das Laden weist es ab.
  manifest_["version"] = "0.19.0";
  // Two things are wrong here, the key and the version in the comment. The message about the key
  // shows which is checked first, and fund() would throw if the search already objected to the
  // comment.
  manifest_["signature"] = fremd_.signatur(datei_, true, "velorin-viewer 0.17.0 linux-x86_64");
  SpeicherZiel ziel;
  EXPECT_EQ(vl::updateLaden(einstellungen(), fund(), {}, ziel).error(),
            m::fremderSchluessel(vl::updateSchluesselLesen(fremd_.oeffentlichBase64())->kennung,
                                 vl::updateSchluesselLesen(schluessel_.oeffentlichBase64())->kennung));
}

// Geladen wird höchstens, was das Manifest angibt, ohne Angabe die feste Obergrenze; eine größere
// angekündigte Länge wird gar nicht erst geschrieben, ein Server ohne Ende wird abgebrochen.
TEST_F(UpdateDienst, DownloadBegrenzt) {
  const std::uint64_t n = update_.size();
  const struct {
    const char* was;
    // Receives the answer, the platform's entry in the manifest and the target. Inside these
    // functions m is that entry; outside them it is the namespace of the messages.
    std::function<void(HttpAntwort&, nlohmann::json&, SpeicherZiel&)> vorbereiten;
    std::string meldung;  // leer: geladen
    // A normal download makes 19 pieces of 16384 bytes, so 1000 is a loose bound. 0 means that
    // nothing may be written at all.
    int stueckeHoechstens;  // so viele Stücke erreichen das Ziel höchstens
    int downloads;
  } faelle[] = {
      {"genau die angegebene Größe", [&](HttpAntwort&, nlohmann::json& m, SpeicherZiel&) { m["size"] = n; }, "", 1000, 1},
      {"endlos, Größe angegeben",
       [&](HttpAntwort& d, nlohmann::json& m, SpeicherZiel&) {
         d.endlos = d.ohneLaenge = true;
         m["size"] = n;
       },
       m::updateGroesserAlsAngegeben(n), 1000, 1},
      {"mehr als angegeben, ohne Länge",
       [&](HttpAntwort& d, nlohmann::json& m, SpeicherZiel&) {
         d.ohneLaenge = true;
         // 299999 stated and 300000 sent: without an announced length the one extra byte shows
         // only while reading.
         m["size"] = n - 1;
       },
       m::updateGroesserAlsAngegeben(n - 1), 1000, 1},
      {"Länge über der angegebenen Größe",
       [&](HttpAntwort&, nlohmann::json& m, SpeicherZiel&) { m["size"] = n - 1; }, m::updateGroesserAlsAngegeben(n - 1),
       0, 1},
      {"Länge über der Obergrenze",
       [&](HttpAntwort& d, nlohmann::json&, SpeicherZiel&) {
         d.inhaltLaenge = vl::kUpdateHoechstGroesse + 1;
         d.ende = HttpAntwort::Ende::schliessen;
       },
       m::updateGroesserAlsErlaubt(), 0, 1},
      {"angegebene Größe über der Obergrenze",
       [&](HttpAntwort&, nlohmann::json& m, SpeicherZiel&) { m["size"] = vl::kUpdateHoechstGroesse + 1; },
       m::updateGroesseNichtErlaubt(vl::kUpdateHoechstGroesse + 1), 0, 0},
      {"Ziel nimmt nichts mehr an",
       [&](HttpAntwort&, nlohmann::json&, SpeicherZiel& z) { z.schreibFehler = "Schreiben fehlgeschlagen: No space left on device"; },
       "Schreiben fehlgeschlagen: No space left on device", 0, 1},
  };
  for (const auto& f : faelle) {
    SCOPED_TRACE(f.was);
    download_ = HttpAntwort{};
    download_.stueck = 16384;
    // Has to be rebuilt before the case is prepared, since that writes the size into this entry
    // and an old size must not remain.
    manifest_["platforms"] = {{"linux-x86_64", {{"url", server_.adresse("/neu/velorin-viewer")}, {"signature", signatur()}}}};
    // Moves the manifest to the form with platforms alone. From the second case on the keys are
    // already gone, and erasing a missing key does nothing.
    manifest_.erase("url");
    manifest_.erase("signature");
    SpeicherZiel ziel;
    f.vorbereiten(download_, manifest_["platforms"]["linux-x86_64"], ziel);
    server_.vergessen();
    // fund() succeeds for each case, so a stated size over the limit is rejected by the download,
    // before its request.
    const auto b = vl::updateLaden(einstellungen(), fund(), {}, ziel);
    EXPECT_EQ(downloads(), f.downloads);
    EXPECT_LE(ziel.stuecke, f.stueckeHoechstens);
    // Holds for the endless answer too: what arrives beyond the stated 300000 bytes does not reach
    // the target.
    EXPECT_LE(ziel.bytes.size(), n);
    geladenOderAbgelehnt(b, ziel, f.meldung);
  }
}

TEST(UpdateEndpunkt, NurDieLokaleAdresseZaehlt) {
  const std::pair<const char*, std::optional<std::string>> angenommen[] = {
      {"http://127.0.0.1:8080/releases/latest-viewer.json", "http://127.0.0.1:8080/releases/latest-viewer.json"},
      {"http://localhost:9/a", "http://localhost:9/a"},
      {"http://127.0.0.1:8080", "http://127.0.0.1:8080/"},
      {"https://127.0.0.1:8443/latest-viewer.json", std::nullopt},
      {"http://example.org:80/latest-viewer.json", std::nullopt},
      {"http://127.0.0.2:80/x", std::nullopt},
      {"http://127.0.0.1/x", std::nullopt},
      {"HTTP://127.0.0.1:80/x", std::nullopt},
      {" http://127.0.0.1:80/x", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& [wert, adresse] : angenommen) {
    const auto e = vl::lokalerUpdateEndpunkt(wert);
    if (!adresse) {
      EXPECT_FALSE(e) << wert;
      continue;
    }
    ASSERT_TRUE(e && *e) << wert;
    EXPECT_EQ(**e, *adresse);
  }
  // Mit dem richtigen Anfang, aber keine gültige Adresse: die Beschreibung des URL-Parsers.
  for (const char* kaputt : {"http://127.0.0.1:port/x", "http://localhost:99999/", "http://127.0.0.1:80/a b"}) {
    const auto e = vl::lokalerUpdateEndpunkt(kaputt);
    ASSERT_TRUE(e) << kaputt;
    ASSERT_FALSE(*e) << kaputt << " → " << **e;
    // The wording belongs to the parser, so the test just requires that there is one.
    EXPECT_FALSE(e->error().empty());
  }
}

}  // namespace
