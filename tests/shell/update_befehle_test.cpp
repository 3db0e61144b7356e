// Die Aktualisierungsbefehle über die Befehlstabelle: Ergebnisse und Meldungen, VL_UPDATE_URL,
// VL_UPDATE_NUR_LADEN, der Update-Platz und die Zähler, gegen den eigenen Server mit Updates,
// die das echte minisign signiert hat.
#include <gtest/gtest.h>

#include <future>
#include <map>
#include <random>
#include <thread>

#include "befehle.hpp"
#include "dokument_befehl.hpp"
#include "fehlerserver.hpp"
#include "minisign.hpp"
#include "speicher_ziel.hpp"
#include "update_befehle.hpp"
#include "update_fassung.hpp"
#include "update_signatur.hpp"

namespace vl::shell {
namespace {

using namespace vltest;
namespace fs = std::filesystem;

// Builds the command table on injected services, and each service callback reads plain fields of
// this fixture. A test sets fields such as manifest_, ersetzbar_ or teilFehler_, runs a command by
// name and compares the answer with the requests seen by server_ and the bytes in installiert_. A
// check puts the found update into platz_, and an install takes it out again, so the order of the
// calls matters. Fields are changed between answered commands, because the server handler and the
// background threads read most of them without a lock.
class UpdateBefehle : public ::testing::Test {
 protected:
  // Die Teildatei im Speicher: eingesetzt heißt hier, in `installiert_` abgelegt.
  class Teil : public ProgrammTeil {
   public:
    // The count rises and falls with the object's lifetime, so a test that reads 0 after an answer
    // knows that the part was destroyed before the answer arrived.
    explicit Teil(UpdateBefehle& test) : test_(test) { ++test_.offeneTeile_; }
    ~Teil() override { --test_.offeneTeile_; }
    Ergebnis<void> schreiben(std::span<const std::uint8_t> stueck) override { return ziel_.schreiben(stueck); }
    Ergebnis<std::span<const std::uint8_t>> ganz() override { return ziel_.ganz(); }
    Ergebnis<void> einsetzen() override {
      // The exception leaves installiert_ untouched, whereas installFehler_ is returned after the
      // bytes were recorded. An attempt that fails with installFehler_ therefore still adds an
      // entry to installiert_.
      if (test_.installAusnahme_) throw std::runtime_error("Datenträger voll");
      test_.installiert_.push_back(ziel_.bytes);
      if (test_.installFehler_) return fehler(*test_.installFehler_);
      return {};
    }

   private:
    UpdateBefehle& test_;
    SpeicherZiel ziel_;
  };

  // server_ is declared after the fields its handler reads, so they exist before the first request
  // and outlive the server.
  UpdateBefehle()
      : schluessel_(tmp_.pfad(), "test"),
        fremd_(tmp_.pfad(), "fremd"),
        server_([this](const HttpAnfrage& a) { return antworten(a); }),
        anderer_([](const HttpAnfrage&) { return textAntwort(204, ""); }) {
    // The fixed seed yields the same 200000 bytes in every run.
    std::mt19937 z(5);
    for (auto& b : update_) b = static_cast<std::uint8_t>(z());
    // The file must exist before the manifest is built below, because signatur() signs the file on
    // disk.
    vl::test::schreibe(datei_, std::string(update_.begin(), update_.end()));
    // 23:30 at -02:00 is already 01:30 on 25 November in UTC. The expected "datum" of 2026-11-24
    // thus shows that the day is taken as written, without conversion.
    manifest_ = {{"version", "0.19.0"},
                 {"notes", "Neu"},
                 {"pub_date", "2026-11-24T23:30:00-02:00"},
                 {"platforms",
                  {{"linux-x86_64", {{"url", server_.adresse("/neu")}, {"signature", signatur()}}}}}};
    umgebung_["VL_UPDATE_URL"] = server_.adresse("/latest-viewer.json");
  }
  // A std::thread that is still joinable when destroyed ends the process. Joining here also keeps
  // the fields alive until the last background job is done with them.
  ~UpdateBefehle() override {
    for (auto& f : faeden_) f.join();
  }

  // Signiert wie eine Veröffentlichung der Fassung 0.19.0.
  std::string signatur(bool vorgehasht = true, const std::string& kommentar = "velorin-viewer 0.19.0 linux-x86_64") const {
    // Signs datei_, which holds the bytes of update_. A changed ausgeliefert_ therefore no longer
    // matches this signature.
    return schluessel_.signatur(datei_, vorgehasht, kommentar);
  }

  // Counts requests for the update itself, not for the manifest; each comparison adds 0 or 1.
  int downloads() const {
    int n = 0;
    for (const auto& a : server_.anfragen()) n += a.pfad == "/neu";
    return n;
  }

  // Fields are read when the request arrives, so a changed manifest or status takes effect with
  // the next request without rebuilding the server.
  HttpAntwort antworten(const HttpAnfrage& a) {
    if (a.pfad == "/latest-viewer.json") {
      if (manifestStatus_ != 200) return textAntwort(manifestStatus_, "");
      return textAntwort(200, manifest_.dump());
    }
    if (a.pfad == "/neu") {
      // The copy keeps the pacing and length settings of download_ while only the content is
      // filled in. The content is a span into update_ or ausgeliefert_, so neither may change
      // while the response is being sent. An empty ausgeliefert_ selects the genuine update.
      HttpAntwort t = download_;
      t.fremderInhalt = ausgeliefert_.empty() ? std::span<const std::uint8_t>(update_) : std::span<const std::uint8_t>(ausgeliefert_);
      return t;
    }
    return textAntwort(404, "");
  }

  // Eingestellt ist ein Endpunkt über http: ohne gültige lokale Adresse scheitert die Prüfung
  // mit genau diesem Endpunkt in der Meldung, ohne dass ein Server gefragt wird.
  std::string eingestellt() const { return anderer_.adresse("/releases/download/aktuell/latest-viewer.json"); }

  // The callbacks capture this and platz_ is passed by address, so the returned table must not
  // outlive the fixture.
  Befehle befehle() {
    UpdateDienste d;
    d.einstellungen.endpunkte = {eingestellt()};
    d.einstellungen.oeffentlicherSchluessel = schluessel_.oeffentlichBase64();
    d.einstellungen.aktuelleVersion = "0.18.0";
    d.einstellungen.frist = std::chrono::seconds(10);
    d.platz = &platz_;
    // Jobs run on real threads, as opposed to inline, so a status query can be answered during a
    // download. The lock guards the vector of threads and, in the callback below, the environment
    // map.
    d.hintergrund = [this](std::function<void()> f) {
      std::lock_guard lock(sperre_);
      faeden_.emplace_back(std::move(f));
    };
    d.umgebung = [this](const char* name) -> std::optional<std::string> {
      std::lock_guard lock(sperre_);
      const auto it = umgebung_.find(name);
      return it == umgebung_.end() ? std::nullopt : std::optional<std::string>(it->second);
    };
    // With teilFehler_ set no Teil is created, so offeneTeile_ stays unchanged.
    d.teilAnlegen = [this]() -> Ergebnis<std::unique_ptr<ProgrammTeil>> {
      if (teilFehler_) return fehler(*teilFehler_);
      return std::make_unique<Teil>(*this);
    };
    d.ersetzbar = [this] {
      if (ersetzbarAusnahme_) throw 42;  // keine std::exception: auch sie wird zur Meldung
      return ersetzbar_;
    };
    // A restart that succeeded would never return to the test. This one counts the call and fails,
    // so a complete install ends in an error answer that carries this text.
    d.neuStarten = [this]() -> Ergebnis<void> {
      ++neustarts_;
      return fehler("execv: No such file or directory");
    };
    DokumentDienste dok{[](const SpeicherDialog&, std::function<void(std::optional<std::string>)> f) { f(std::nullopt); },
                        [](std::function<void()> f) { f(); }, [] { return std::shared_ptr<const Projekt>(); },
                        [](const char*) { return std::optional<std::string>(); }};
    return Befehle(befehlsTabelle(std::move(dok), std::move(d)));
  }

  static std::future<Ergebnis<std::string>> starten(const Befehle& b, const std::string& name) {
    // The promise is shared because it cannot be copied and must live on after this function
    // returns, until the callback has delivered the answer. A second answer would make set_value
    // throw.
    auto versprechen = std::make_shared<std::promise<Ergebnis<std::string>>>();
    auto zukunft = versprechen->get_future();
    // The name is inserted without escaping, which suits plain command names: "vl_update_stand"
    // becomes {"name":"vl_update_stand","args":{}}.
    b.ausfuehren(R"({"name":")" + name + R"(","args":{}})", [versprechen](Ergebnis<std::string> e) {
      versprechen->set_value(std::move(e));
    });
    return zukunft;
  }
  static Ergebnis<std::string> aufrufen(const Befehle& b, const std::string& name) {
    auto z = starten(b, name);
    // Well above the 10 s limit set in befehle(), so a command that runs into that limit can still
    // report its own error. A missing answer becomes an error value here instead of a wait without
    // end.
    if (z.wait_for(std::chrono::seconds(60)) != std::future_status::ready) return fehler("keine Antwort");
    return z.get();
  }
  static nlohmann::json json(const Ergebnis<std::string>& e) {
    // A rejected command throws, so the test fails with the command's message instead of parsing a
    // value that is not there.
    if (!e) throw std::runtime_error("abgelehnt: " + e.error());
    return nlohmann::json::parse(*e);
  }

  // Declared first and so destroyed last: the keys and datei_ live in this folder.
  TempOrdner tmp_;
  MinisignSchluessel schluessel_, fremd_;
  Bytes update_ = Bytes(200000);
  fs::path datei_ = tmp_.pfad() / "velorin-viewer";
  nlohmann::json manifest_;
  int manifestStatus_ = 200;
  HttpAntwort download_;
  Bytes ausgeliefert_;
  FehlerServer server_, anderer_;
  UpdatePlatz platz_;
  std::mutex sperre_;
  std::vector<std::thread> faeden_;
  std::map<std::string, std::string> umgebung_;
  std::vector<Bytes> installiert_;
  std::optional<std::string> installFehler_, teilFehler_;
  std::atomic<int> offeneTeile_{0};
  int neustarts_ = 0;
  bool ersetzbar_ = true;
  bool installAusnahme_ = false, ersetzbarAusnahme_ = false;
};

TEST_F(UpdateBefehle, PruefenGibtBeschreibungOderNull) {
  const Befehle b = befehle();
  EXPECT_EQ(json(aufrufen(b, "vl_update_pruefen")),
            nlohmann::json({{"version", "0.19.0"}, {"aktuell", "0.18.0"}, {"notizen", "Neu"}, {"datum", "2026-11-24"}}));
  manifest_.erase("notes");
  // This is 23:30 on 31 December in UTC, so the date would differ in day and year if it were
  // converted.
  manifest_["pub_date"] = "2027-01-01T00:30:00+01:00";
  EXPECT_EQ(json(aufrufen(b, "vl_update_pruefen")),
            nlohmann::json({{"version", "0.19.0"}, {"aktuell", "0.18.0"}, {"notizen", nullptr}, {"datum", "2027-01-01"}}));
  manifest_.erase("pub_date");
  EXPECT_TRUE(json(aufrufen(b, "vl_update_pruefen"))["datum"].is_null());

  // Dieselbe Version und 204 geben null und leeren den Platz.
  manifest_["version"] = "0.18.0";
  EXPECT_EQ(*aufrufen(b, "vl_update_pruefen"), "null");
  EXPECT_EQ(aufrufen(b, "vl_update_installieren").error(), meldung::kKeinUpdateBereit);
  manifest_["version"] = "0.19.0";
  // Fills the slot again; otherwise the 204 below would have nothing to clear.
  ASSERT_TRUE(aufrufen(b, "vl_update_pruefen"));
  manifestStatus_ = 204;
  EXPECT_EQ(*aufrufen(b, "vl_update_pruefen"), "null");
  EXPECT_EQ(aufrufen(b, "vl_update_installieren").error(), meldung::kKeinUpdateBereit);

  // Eine gescheiterte Prüfung lässt ein gefundenes Update liegen, auch die eines Manifests, dessen
  // Signatur eine andere Fassung nennt.
  manifestStatus_ = 200;
  // This update has to survive the three failed checks that follow: status 500, a version that
  // differs from the signed one, and a signature for another platform.
  ASSERT_TRUE(aufrufen(b, "vl_update_pruefen"));
  manifestStatus_ = 500;
  EXPECT_EQ(aufrufen(b, "vl_update_pruefen").error(), vl::meldung::updateFehlerstatus(500));
  manifestStatus_ = 200;
  const auto echt = manifest_;
  manifest_["version"] = "99.0.0";
  EXPECT_EQ(aufrufen(b, "vl_update_pruefen").error(), vl::meldung::andereVersionAlsManifest("0.19.0", "99.0.0"));
  manifest_ = echt;
  manifest_["platforms"]["linux-x86_64"]["signature"] = signatur(true, "velorin-viewer 0.19.0 windows-x86_64");
  EXPECT_EQ(aufrufen(b, "vl_update_pruefen").error(), vl::meldung::fremdePlattform("windows-x86_64", "linux-x86_64"));
  // The install uses what the check above stored, not the current manifest with its foreign
  // signature. Download-only mode is needed to see success, since neuStarten fails every time.
  umgebung_["VL_UPDATE_NUR_LADEN"] = "1";
  EXPECT_TRUE(aufrufen(b, "vl_update_installieren"));
}

TEST_F(UpdateBefehle, NichtErsetzbarBietetNichtsAnUndFragtKeinenServer) {
  const Befehle b = befehle();
  ASSERT_TRUE(json(aufrufen(b, "vl_update_pruefen")).is_object());
  ASSERT_EQ(server_.anfragen().size(), 1u);
  // Ein schon gefundenes Update verfällt mit der nächsten Prüfung.
  ersetzbar_ = false;
  EXPECT_EQ(*aufrufen(b, "vl_update_pruefen"), "null");
  EXPECT_EQ(aufrufen(b, "vl_update_installieren").error(), meldung::kKeinUpdateBereit);
  // Still the one manifest request from the first check, so neither the second check nor the
  // install reached the server.
  EXPECT_EQ(server_.anfragen().size(), 1u);
  EXPECT_TRUE(installiert_.empty());
}

TEST_F(UpdateBefehle, LokaleAdresseNurMitHttpZuDiesemRechner) {
  const Befehle b = befehle();
  const std::string port = std::to_string(server_.port());
  // Ignoriert: der eingestellte Endpunkt wird gefragt (und scheitert hier, weil er kein https ist).
  for (const std::string& wert : {"https://127.0.0.1:" + port + "/latest-viewer.json",
                                 "http://127.0.0.2:" + port + "/latest-viewer.json",
                                 std::string("http://127.0.0.1/latest-viewer.json"), std::string("http://127.0.0.1:") + port + "/\xff"}) {
    // Each value breaks one condition: https instead of http, a different loopback address, no
    // port, and a byte that is not valid UTF-8. The error names the configured endpoint, which
    // shows the fallback.
    umgebung_["VL_UPDATE_URL"] = wert;
    EXPECT_EQ(aufrufen(b, "vl_update_pruefen").error(), vl::meldung::updateOhneTls(eingestellt())) << wert;
  }
  umgebung_.erase("VL_UPDATE_URL");
  EXPECT_EQ(aufrufen(b, "vl_update_pruefen").error(), vl::meldung::updateOhneTls(eingestellt()));
  EXPECT_TRUE(server_.anfragen().empty());
  EXPECT_TRUE(anderer_.anfragen().empty());

  // localhost mit Port und Pfad: dieser Server, über http.
  umgebung_["VL_UPDATE_URL"] = "http://localhost:" + port + "/latest-viewer.json";
  EXPECT_EQ(json(aufrufen(b, "vl_update_pruefen"))["version"], "0.19.0");
  ASSERT_EQ(server_.anfragen().size(), 1u);
  EXPECT_EQ(server_.anfragen()[0].pfad, "/latest-viewer.json");

  // Richtiger Anfang, aber keine gültige Adresse: die Beschreibung des URL-Parsers.
  umgebung_["VL_UPDATE_URL"] = "http://127.0.0.1:port/latest-viewer.json";
  const auto kaputt = aufrufen(b, "vl_update_pruefen");
  ASSERT_FALSE(kaputt);
  // Unlike the ignored values above, this one does not fall back to the configured endpoint: its
  // own parse error is reported, and no request is sent.
  EXPECT_EQ(kaputt.error(), vl::lokalerUpdateEndpunkt("http://127.0.0.1:port/latest-viewer.json")->error());
  EXPECT_EQ(server_.anfragen().size(), 1u);
}

TEST_F(UpdateBefehle, NurGepruefteUpdatesWerdenInstalliert) {
  const Befehle b = befehle();
  const auto kennung = vl::updateSchluesselLesen(schluessel_.oeffentlichBase64())->kennung;
  const auto fremdeKennung = vl::updateSchluesselLesen(fremd_.oeffentlichBase64())->kennung;
  // Unsere Signatur mit anderer Kennung: das fünfte Base64-Zeichen der Signaturzeile trägt ihr zweites Byte.
  std::string falscheKennung = schluessel_.signaturText(datei_);
  const auto z1 = falscheKennung.find('\n') + 1;
  // Four Base64 characters hold three bytes, so characters 0 to 3 carry the two algorithm bytes
  // and the first byte of the key id, and character 4 the upper six bits of the next one. 'Q'
  // becomes 'A' and 'A' becomes 'B', so the character changes in any case and stays valid Base64.
  falscheKennung[z1 + 4] = falscheKennung[z1 + 4] == 'A' ? 'B' : 'A';
  const auto falsch = vl::updateSignaturLesen(base64(falscheKennung));
  ASSERT_TRUE(falsch);
  Bytes veraendert = update_;
  // One flipped bit keeps the length at 200000, so the size cannot be what gives the change away.
  veraendert.back() ^= 1;

  const std::string anfang = meldung::kNichtGeladen;
  // Each case alters the platform entry or the delivered bytes and names the full message expected
  // from the install. In the last one the manifest announces 199999 bytes for a file of 200000.
  const std::pair<std::function<void(nlohmann::json&)>, std::string> faelle[] = {
      {[&](nlohmann::json&) { ausgeliefert_ = veraendert; }, anfang + vl::meldung::kSignaturFalsch},
      {[&](nlohmann::json& p) { p["signature"] = fremd_.signatur(datei_); },
       anfang + vl::meldung::fremderSchluessel(fremdeKennung, kennung)},
      {[&](nlohmann::json& p) { p["signature"] = base64(falscheKennung); },
       anfang + vl::meldung::fremderSchluessel(falsch->kennung, kennung)},
      {[&](nlohmann::json& p) { p["signature"] = base64("untrusted comment: kaputt\n"); },
       anfang + vl::meldung::kSignaturUnlesbar},
      {[&](nlohmann::json& p) { p["url"] = server_.adresse("/fehlt"); }, anfang + vl::meldung::updateFehlerstatus(404)},
      {[&](nlohmann::json& p) { p["size"] = update_.size() - 1; },
       anfang + vl::meldung::updateGroesserAlsAngegeben(update_.size() - 1)},
  };
  for (const auto& [vorbereiten, meldungText] : faelle) {
    ausgeliefert_.clear();
    // Replacing the whole entry removes a "size" or "url" left by the previous case.
    manifest_["platforms"]["linux-x86_64"] = {{"url", server_.adresse("/neu")}, {"signature", signatur()}};
    vorbereiten(manifest_["platforms"]["linux-x86_64"]);
    // The check accepts all six cases, even the unreadable signature; the rejection has to come
    // from the install.
    ASSERT_TRUE(aufrufen(b, "vl_update_pruefen"));
    EXPECT_EQ(aufrufen(b, "vl_update_installieren").error(), meldungText);
    // Die Teildatei ist verworfen, bevor die Antwort kommt.
    EXPECT_EQ(offeneTeile_, 0);
    // Das Update ist verbraucht: ein zweiter Versuch findet keines.
    EXPECT_EQ(aufrufen(b, "vl_update_installieren").error(), meldung::kKeinUpdateBereit);
  }
  EXPECT_TRUE(installiert_.empty());
  EXPECT_EQ(neustarts_, 0);

  // Bestätigt: installiert, dann neu gestartet; scheitert der Neustart, meldet der Befehl es.
  ausgeliefert_.clear();
  // Signs in the older form without prehashing, so that both forms are covered; the cases above
  // use the prehashed one by default.
  manifest_["platforms"]["linux-x86_64"] = {{"url", server_.adresse("/neu")}, {"signature", signatur(false)}};
  ASSERT_TRUE(aufrufen(b, "vl_update_pruefen"));
  EXPECT_EQ(aufrufen(b, "vl_update_installieren").error(),
            std::string(meldung::kNichtInstalliert) + "execv: No such file or directory");
  ASSERT_EQ(installiert_.size(), 1u);
  EXPECT_EQ(installiert_[0], update_);
  EXPECT_EQ(neustarts_, 1);
  // Scheitert schon das Einsetzen, gibt es keinen Neustart.
  installFehler_ = "Umbenennen fehlgeschlagen: Permission denied";
  ASSERT_TRUE(aufrufen(b, "vl_update_pruefen"));
  EXPECT_EQ(aufrufen(b, "vl_update_installieren").error(), std::string(meldung::kNichtInstalliert) + *installFehler_);
  EXPECT_EQ(neustarts_, 1);
  EXPECT_EQ(aufrufen(b, "vl_update_installieren").error(), meldung::kKeinUpdateBereit);
  // Lässt sich neben dem Programm nichts schreiben, wird gar nicht erst geladen.
  teilFehler_ = "Die neue Fassung kann nicht neben das Programm geschrieben werden (/opt/x.vl-teil): Permission denied";
  ASSERT_TRUE(aufrufen(b, "vl_update_pruefen"));
  // Forgets the earlier requests so that downloads() counts this attempt alone.
  server_.vergessen();
  EXPECT_EQ(aufrufen(b, "vl_update_installieren").error(), std::string(meldung::kNichtInstalliert) + *teilFehler_);
  EXPECT_EQ(downloads(), 0);
  // One entry from the successful install and one from the attempt with installFehler_, which
  // records its bytes before failing.
  EXPECT_EQ(installiert_.size(), 2u);
  EXPECT_EQ(neustarts_, 1);
}

// Was im Hintergrund unerwartet bricht, lehnt den Befehl ab; der Thread endet ohne Ausnahme.
TEST_F(UpdateBefehle, AusnahmeImHintergrundWirdZurMeldung) {
  const Befehle b = befehle();
  installAusnahme_ = true;
  ASSERT_TRUE(aufrufen(b, "vl_update_pruefen"));
  EXPECT_EQ(aufrufen(b, "vl_update_installieren").error(), "Interner Fehler: Datenträger voll");
  EXPECT_EQ(neustarts_, 0);
  // The thrown int carries no text, so the message ends after the general part. It also shows that
  // an exception during the check, not just during the install, is turned into an answer.
  ersetzbarAusnahme_ = true;
  EXPECT_EQ(aufrufen(b, "vl_update_pruefen").error(), "Interner Fehler");
}

TEST_F(UpdateBefehle, NurLadenUndZaehlerMitUndOhneLaenge) {
  const Befehle b = befehle();
  umgebung_["VL_UPDATE_NUR_LADEN"] = "ja";
  EXPECT_EQ(json(aufrufen(b, "vl_update_stand")), nlohmann::json({{"geladen", 0}, {"gesamt", 0}}));
  for (const bool mitLaenge : {false, true}) {
    SCOPED_TRACE(mitLaenge ? "mit Länge" : "ohne Länge");
    download_ = HttpAntwort{};
    download_.ohneLaenge = !mitLaenge;
    // 200000 bytes in pieces of 20000 make ten pieces, and with 40 ms pauses the download lasts
    // long enough for polling every 15 ms to see values in between.
    download_.stueck = 20000;
    download_.stueckPause = std::chrono::milliseconds(40);
    ASSERT_TRUE(aufrufen(b, "vl_update_pruefen"));
    // Started without waiting, so that this thread can query the counters meanwhile.
    auto laufend = starten(b, "vl_update_installieren");
    // Stände während des Downloads, sofort beantwortet.
    std::vector<nlohmann::json> staende;
    // The wait doubles as the polling interval and ends early once the install has answered.
    while (laufend.wait_for(std::chrono::milliseconds(15)) != std::future_status::ready)
      staende.push_back(json(aufrufen(b, "vl_update_stand")));
    const auto ergebnis = laufend.get();
    EXPECT_EQ(json(ergebnis), nlohmann::json({{"geladen", update_.size()}, {"geprueft", true}, {"installiert", false}}));
    bool dazwischen = false;
    std::uint64_t vorher = 0;
    for (const auto& s : staende) {
      const auto geladen = s["geladen"].get<std::uint64_t>();
      // The count must not fall within a round. In the second round this also catches a late
      // reset: a leftover 200000 followed by 0 would fail.
      EXPECT_GE(geladen, vorher);
      vorher = geladen;
      dazwischen = dazwischen || (geladen > 0 && geladen < update_.size());
      if (!mitLaenge) {
        EXPECT_EQ(s["gesamt"], 0);
      } else if (geladen > 0) {
        // Checked once bytes have arrived, since before that the total may still be 0.
        EXPECT_EQ(s["gesamt"], update_.size());
      }
    }
    EXPECT_TRUE(dazwischen) << staende.size() << " Stände";
    // Die Zähler behalten ihren letzten Wert.
    EXPECT_EQ(json(aufrufen(b, "vl_update_stand")),
              nlohmann::json({{"geladen", update_.size()}, {"gesamt", mitLaenge ? update_.size() : 0}}));
  }
  EXPECT_TRUE(installiert_.empty());
  EXPECT_EQ(neustarts_, 0);
  // Ein neuer Versuch setzt die Zähler zurück, bevor er lädt.
  ASSERT_TRUE(aufrufen(b, "vl_update_pruefen"));
  manifestStatus_ = 200;
  manifest_["platforms"]["linux-x86_64"]["url"] = server_.adresse("/fehlt");
  // The changed address takes effect only through a new check, because the install works with the
  // update stored in the slot.
  ASSERT_TRUE(aufrufen(b, "vl_update_pruefen"));
  EXPECT_FALSE(aufrufen(b, "vl_update_installieren"));
  // The 404 delivered no update bytes, so zeros here mean that the 200000 of the previous round
  // were cleared.
  EXPECT_EQ(json(aufrufen(b, "vl_update_stand")), nlohmann::json({{"geladen", 0}, {"gesamt", 0}}));
}

}  // namespace
}  // namespace vl::shell
