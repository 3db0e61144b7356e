// Die echte Installation: eine Kopie der Probe in einem eigenen Ordner prüft gegen nginx, lädt die
// mit minisign signierte neue Fassung, ersetzt sich und startet mit denselben Argumenten neu. Ein
// schreibgeschützter Ordner bietet kein Update an, VL_UPDATE_NUR_LADEN lässt die alte Datei, wie sie war;
// eine Programmdatei, die dpkg einem Paket zuschreibt, bietet auch keines an. Eine ältere signierte
// Fassung unter einem Manifest mit höherer Version und ein Server ohne Ende installieren nichts und
// lassen keine Teildatei zurück.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <nlohmann/json.hpp>
#include <regex>

#include "fehlerserver.hpp"
#include "minisign.hpp"
#include "nginx.hpp"
#include "plattform.hpp"
#include "update_befehle.hpp"

namespace {

namespace fs = std::filesystem;
using vltest::inAnfuehrung;

std::vector<std::string> zeilen(const std::string& text) {
  std::vector<std::string> aus;
  std::istringstream ein(text);
  for (std::string z; std::getline(ein, z);) aus.push_back(z);
  return aus;
}

class UpdateInstallieren : public ::testing::Test {
 protected:
  void SetUp() override {
    // nginx und, für den Schreibschutz, ein Benutzer ohne Sonderrechte müssen den Weg lesen können.
    ::chmod(tmp_.pfad().c_str(), 0755);
    fs::create_directories(programmOrdner_);
    ::chmod(programmOrdner_.c_str(), 0755);
    fs::copy_file(UPDATE_PROBE, programm_);
    ::chmod(programm_.c_str(), 0755);
    server_ = std::make_unique<vltest::Nginx>(tmp_.pfad() / "nginx");
    veroeffentlichen("0.19.0", "velorin-viewer 0.19.0 linux-x86_64");
  }

  // Legt die neue Probe als Fassung `version` mit dem vertrauenswürdigen Kommentar `kommentar` auf
  // den Server, dazu das Manifest, das auf sie zeigt (signiert in der vorgehashten oder der alten Form).
  void veroeffentlichen(const std::string& version, const std::string& kommentar, bool vorgehasht = true) const {
    const fs::path neu = server_->www() / "velorin-viewer-0.19.0";
    fs::remove(neu);
    fs::copy_file(UPDATE_PROBE_NEU, neu);
    ::chmod(neu.c_str(), 0644);
    const nlohmann::json manifest = {
        {"version", version},
        {"pub_date", "2026-12-01T10:00:00+01:00"},
        {"platforms",
         {{"linux-x86_64",
           {{"url", server_->adresse("/velorin-viewer-0.19.0")}, {"signature", schluessel_.signatur(neu, vorgehasht, kommentar)}}}}}};
    vl::test::schreibe(server_->www() / "latest-viewer.json", manifest.dump());
    ::chmod((server_->www() / "latest-viewer.json").c_str(), 0644);
  }

  std::vector<std::string> programmOrdnerInhalt() const {
    std::vector<std::string> namen;
    for (const auto& e : fs::directory_iterator(programmOrdner_)) namen.push_back(e.path().filename().string());
    return namen;
  }

  // Startet die Kopie mit drei Argumenten (eines mit Leerzeichen, eines kein gültiges UTF-8) und
  // gibt ihre Ausgabe zeilenweise. Höchstens 60 s und 1 GiB Adressraum: ein Fehler endet, statt zu hängen.
  std::vector<std::string> starten(const std::string& zusatz = "", const std::string& alsBenutzer = "",
                                   const std::string& manifest = "") const {
    const std::string befehl = "ulimit -v 1048576; env VL_UPDATE_URL=" +
                               (manifest.empty() ? server_->adresse("/latest-viewer.json") : manifest) +
                               " VL_PROBE_SCHLUESSEL=" + schluessel_.oeffentlichBase64() + " " + zusatz + " " +
                               alsBenutzer + " timeout 60 " + inAnfuehrung(programm_) +
                               " eins 'zwei drei' \"$(printf 'Stra\\337e')\"";
    const auto lauf = vl::test::ausfuehren(befehl);
    EXPECT_EQ(lauf.exitCode, 0) << lauf.aus << lauf.err;
    return zeilen(lauf.aus);
  }

  std::string inhalt(const fs::path& p) const { return vl::test::dateiText(p); }

  vltest::TempOrdner tmp_;
  vltest::MinisignSchluessel schluessel_{tmp_.pfad() / "schluessel", "test"};
  fs::path programmOrdner_ = tmp_.pfad() / "programm";
  fs::path programm_ = programmOrdner_ / "velorin-viewer";
  std::unique_ptr<vltest::Nginx> server_;
};

const std::string kPruefung = R"(ergebnis: {"aktuell":"0.18.0","datum":"2026-12-01","notizen":null,"version":"0.19.0"})";

TEST_F(UpdateInstallieren, ErsetztSichUndStartetMitDenselbenArgumentenNeu) {
  const auto aus = starten();
  ASSERT_EQ(aus.size(), 3u) << ::testing::PrintToString(aus);
  std::smatch alt, neu;
  ASSERT_TRUE(std::regex_match(aus[0], alt, std::regex(R"(alt (\d+) \[eins\] \[zwei drei\] \[Stra\xdfe\])"))) << aus[0];
  EXPECT_EQ(aus[1], kPruefung);
  // Dieselbe Prozessnummer: execv hat die neue Fassung in den laufenden Prozess geladen.
  ASSERT_TRUE(std::regex_match(aus[2], neu, std::regex(R"(neu (\d+) \[eins\] \[zwei drei\] \[Stra\xdfe\])"))) << aus[2];
  EXPECT_EQ(alt[1], neu[1]);
  EXPECT_EQ(inhalt(programm_), inhalt(UPDATE_PROBE_NEU));
  struct stat s {};
  ASSERT_EQ(::stat(programm_.c_str(), &s), 0);
  EXPECT_EQ(s.st_mode & 0777, 0755u);
  // Nur das Programm liegt im Ordner: die Teildatei ist umbenannt.
  EXPECT_EQ(programmOrdnerInhalt(), std::vector<std::string>{"velorin-viewer"});
  // Nach dem Neustart fragt die neue Fassung nicht noch einmal: Manifest und Update je einmal geladen.
  const auto protokoll = server_->protokoll();
  ASSERT_EQ(protokoll.size(), 2u);
  EXPECT_EQ(protokoll[0].pfad, "/latest-viewer.json");
  EXPECT_EQ(protokoll[1].pfad, "/velorin-viewer-0.19.0");
  EXPECT_EQ(protokoll[1].status, 200);
}

// Die alte Form signiert die Datei selbst: geprüft wird die geschriebene Teildatei, bevor sie an den
// Platz kommt.
TEST_F(UpdateInstallieren, AlteFormDerSignaturPrueftDieTeildatei) {
  veroeffentlichen("0.19.0", "velorin-viewer 0.19.0 linux-x86_64", false);
  const auto aus = starten();
  ASSERT_EQ(aus.size(), 3u) << ::testing::PrintToString(aus);
  EXPECT_TRUE(aus[2].starts_with("neu ")) << aus[2];
  EXPECT_EQ(inhalt(programm_), inhalt(UPDATE_PROBE_NEU));
  EXPECT_EQ(programmOrdnerInhalt(), std::vector<std::string>{"velorin-viewer"});
}

// Die Teildatei neben dem Programm bleibt nur als eingesetzte Fassung: verworfen oder beim Umbenennen
// gescheitert ist sie gelöscht; eingesetzt trägt sie die Rechte des Programms.
TEST_F(UpdateInstallieren, TeildateiBleibtNurEingesetzt) {
  const vl::Bytes neu = {0x7f, 'E', 'L', 'F', 0, 1, 2, 3, 0xff};
  const fs::path teil = programm_.string() + ".vl-teil";
  const std::vector<std::string> nurProgramm = {"velorin-viewer"};
  {
    auto t = vl::shell::programmTeilAnlegen(programm_.string());
    ASSERT_TRUE(t) << t.error();
    ASSERT_TRUE((*t)->schreiben(std::span(neu).first(4)));
    ASSERT_TRUE((*t)->schreiben(std::span(neu).subspan(4)));
    EXPECT_TRUE(fs::exists(teil));
    const auto ganz = (*t)->ganz();
    ASSERT_TRUE(ganz) << ganz.error();
    EXPECT_EQ(vl::Bytes(ganz->begin(), ganz->end()), neu);
  }
  EXPECT_EQ(programmOrdnerInhalt(), nurProgramm);
  EXPECT_EQ(inhalt(programm_), inhalt(UPDATE_PROBE));

  // An der Stelle des Programms steht ein Ordner: das Umbenennen scheitert.
  const fs::path ordner = tmp_.pfad() / "ordner";
  fs::create_directories(ordner / "drin");
  {
    auto t = vl::shell::programmTeilAnlegen(ordner.string());
    ASSERT_TRUE(t) << t.error();
    ASSERT_TRUE((*t)->schreiben(neu));
    EXPECT_EQ((*t)->einsetzen().error(), "Umbenennen fehlgeschlagen: Is a directory");
    EXPECT_TRUE(fs::exists(ordner.string() + ".vl-teil"));
  }
  EXPECT_FALSE(fs::exists(ordner.string() + ".vl-teil"));
  EXPECT_EQ(vl::shell::programmTeilAnlegen((tmp_.pfad() / "fehlt").string()).error(),
            "Die Programmdatei ist nicht lesbar (" + (tmp_.pfad() / "fehlt").string() + "): No such file or directory");
  EXPECT_FALSE(fs::exists(tmp_.pfad() / "fehlt.vl-teil"));

  // Eingesetzt, nachdem die Datei am Stück gelesen war.
  ::chmod(programm_.c_str(), 0750);
  {
    auto t = vl::shell::programmTeilAnlegen(programm_.string());
    ASSERT_TRUE(t) << t.error();
    ASSERT_TRUE((*t)->schreiben(neu));
    ASSERT_TRUE((*t)->ganz());
    const auto ok = (*t)->einsetzen();
    ASSERT_TRUE(ok) << ok.error();
  }
  EXPECT_EQ(inhalt(programm_), std::string(neu.begin(), neu.end()));
  EXPECT_EQ(fs::status(programm_).permissions() & fs::perms::all,
            fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec);
  EXPECT_EQ(programmOrdnerInhalt(), nurProgramm);
}

TEST_F(UpdateInstallieren, SchreibgeschuetzterOrdnerBietetNichtsAn) {
  ::chmod(programmOrdner_.c_str(), 0555);
  // root schreibt auch in schreibgeschützte Ordner: dann läuft die Probe als nobody.
  const std::string benutzer = ::geteuid() == 0 ? "setpriv --reuid=65534 --regid=65534 --clear-groups" : "";
  const auto aus = starten("", benutzer);
  ::chmod(programmOrdner_.c_str(), 0755);
  // Wer seine Datei nicht ersetzen kann, bekommt keine neue Fassung angeboten und fragt keinen Server.
  ASSERT_EQ(aus.size(), 4u) << ::testing::PrintToString(aus);
  EXPECT_EQ(aus[1], "ergebnis: null");
  EXPECT_EQ(aus[2], "fehler: " + std::string(vl::shell::meldung::kKeinUpdateBereit));
  EXPECT_EQ(aus[3], "läuft weiter");
  EXPECT_EQ(inhalt(programm_), inhalt(UPDATE_PROBE));
  EXPECT_TRUE(server_->protokoll().empty());
}

TEST_F(UpdateInstallieren, ErsetzbarNurImBeschreibbarenOrdnerUndOhnePaket) {
  // Eine eigene dpkg-Datenbank: das Paket velorin-viewer ist installiert, seine Dateiliste nennt `liste`.
  const fs::path dpkg = tmp_.pfad() / "dpkg";
  fs::create_directories(dpkg / "info");
  fs::create_directories(dpkg / "updates");
  vl::test::schreibe(dpkg / "status", "Package: velorin-viewer\nStatus: install ok installed\nVersion: 0.18.0\n"
                                      "Architecture: amd64\nMaintainer: Velorin <viewer@velorin.de>\nDescription: x\n\n");
  const auto ersetzbar = [&](const std::string& liste) {
    vl::test::schreibe(dpkg / "info/velorin-viewer.list", "/.\n" + liste);
    return vl::shell::programmErsetzbar(programm_.string(), dpkg.string());
  };
  EXPECT_TRUE(ersetzbar("/usr\n/usr/bin\n/usr/bin/velorin-viewer\n"));
  EXPECT_TRUE(ersetzbar(programm_.string() + "-alt\n"));
  EXPECT_FALSE(ersetzbar(programmOrdner_.string() + "\n" + programm_.string() + "\n"));
  // Ein Ordner ohne Schreibrecht (root darf überall schreiben, dort zeigt es der Test oben als nobody).
  if (::geteuid() != 0) {
    ::chmod(programmOrdner_.c_str(), 0555);
    EXPECT_FALSE(ersetzbar(""));
    ::chmod(programmOrdner_.c_str(), 0755);
  }
}

TEST_F(UpdateInstallieren, NurLadenPrueftUndLaeuftWeiter) {
  const auto aus = starten("VL_UPDATE_NUR_LADEN=1");
  ASSERT_EQ(aus.size(), 4u) << ::testing::PrintToString(aus);
  EXPECT_EQ(aus[1], kPruefung);
  EXPECT_EQ(aus[2], R"(ergebnis: {"geladen":)" + std::to_string(fs::file_size(UPDATE_PROBE_NEU)) +
                        R"(,"geprueft":true,"installiert":false})");
  EXPECT_EQ(aus[3], "läuft weiter");
  EXPECT_EQ(inhalt(programm_), inhalt(UPDATE_PROBE));
  // Eine veränderte neue Fassung wird geladen, aber nicht bestätigt, und nichts wird installiert.
  {
    std::ofstream anhang(server_->www() / "velorin-viewer-0.19.0", std::ios::app | std::ios::binary);
    anhang << '\0';
  }
  const auto veraendert = starten();
  ASSERT_EQ(veraendert.size(), 4u) << ::testing::PrintToString(veraendert);
  EXPECT_EQ(veraendert[2], "fehler: " + std::string(vl::shell::meldung::kNichtGeladen) +
                               "Die Signatur passt nicht zur geladenen Datei.");
  EXPECT_EQ(inhalt(programm_), inhalt(UPDATE_PROBE));
}

// Installiert wird nur, was die Signatur selbst als neuere Fassung dieses Programms für diese Plattform
// nennt: eine ältere signierte Fassung unter einem Manifest mit hoher Version und die laufende Fassung,
// erneut angeboten, werden schon bei der Prüfung abgewiesen, weder geladen noch gestartet.
TEST_F(UpdateInstallieren, AeltereSignierteFassungUnterHoherVersionWirdNichtInstalliert) {
  const struct {
    const char* kommentar;
    std::string meldung;
  } faelle[] = {
      {"velorin-viewer 0.17.0 linux-x86_64", "Die Signatur gilt für Version 0.17.0, das Manifest nennt aber 99.0.0."},
      {"velorin-viewer 0.18.0 linux-x86_64", "Die Signatur gilt für Version 0.18.0, das Manifest nennt aber 99.0.0."},
  };
  for (const auto& f : faelle) {
    SCOPED_TRACE(f.kommentar);
    veroeffentlichen("99.0.0", f.kommentar);
    const auto aus = starten();
    ASSERT_EQ(aus.size(), 4u) << ::testing::PrintToString(aus);
    EXPECT_EQ(aus[1], "fehler: " + f.meldung);
    EXPECT_EQ(aus[2], "fehler: " + std::string(vl::shell::meldung::kKeinUpdateBereit));
    EXPECT_EQ(aus[3], "läuft weiter");
    EXPECT_EQ(inhalt(programm_), inhalt(UPDATE_PROBE));
    EXPECT_EQ(programmOrdnerInhalt(), std::vector<std::string>{"velorin-viewer"});
  }
  for (const auto& zeile : server_->protokoll()) EXPECT_EQ(zeile.pfad, "/latest-viewer.json");
}

// Ein Server, der nie aufhört zu senden: geladen wird höchstens, was das Manifest ankündigt, ohne
// Angabe die feste Obergrenze; nichts wird installiert, und neben dem Programm bleibt keine Teildatei.
TEST_F(UpdateInstallieren, EndloseAntwortWirdAbgebrochen) {
  const fs::path neu = tmp_.pfad() / "velorin-viewer-0.19.0";
  fs::copy_file(UPDATE_PROBE_NEU, neu);
  const vl::Bytes bytes = [&] {
    const std::string t = inhalt(neu);
    return vl::Bytes(t.begin(), t.end());
  }();
  nlohmann::json eintrag = {{"signature", schluessel_.signatur(neu, true, "velorin-viewer 0.19.0 linux-x86_64")}};
  vltest::FehlerServer server([&](const vltest::HttpAnfrage& a) {
    if (a.pfad == "/latest-viewer.json")
      return vltest::textAntwort(200, nlohmann::json{{"version", "0.19.0"}, {"platforms", {{"linux-x86_64", eintrag}}}}.dump());
    vltest::HttpAntwort endlos;
    endlos.fremderInhalt = bytes;
    endlos.ohneLaenge = true;
    endlos.endlos = true;
    return endlos;
  });
  eintrag["url"] = server.adresse("/velorin-viewer-0.19.0");
  const struct {
    std::optional<std::uint64_t> groesse;
    std::string meldung;
  } faelle[] = {
      {bytes.size(), "Das Update ist größer als im Manifest angegeben (" + std::to_string(bytes.size()) + " Bytes)."},
      {std::nullopt, "Das Update ist größer als erlaubt (höchstens 256 MiB)."},
  };
  for (const auto& f : faelle) {
    SCOPED_TRACE(f.meldung);
    if (f.groesse) eintrag["size"] = *f.groesse;
    else eintrag.erase("size");
    const auto aus = starten("", "", server.adresse("/latest-viewer.json"));
    ASSERT_EQ(aus.size(), 4u) << ::testing::PrintToString(aus);
    EXPECT_EQ(aus[2], "fehler: " + std::string(vl::shell::meldung::kNichtGeladen) + f.meldung);
    EXPECT_EQ(aus[3], "läuft weiter");
    EXPECT_EQ(inhalt(programm_), inhalt(UPDATE_PROBE));
    EXPECT_EQ(programmOrdnerInhalt(), std::vector<std::string>{"velorin-viewer"});
  }
}

}  // namespace
