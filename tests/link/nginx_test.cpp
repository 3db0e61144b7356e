// Entfernte Quelle gegen ein echtes nginx: Zahl der Anfragen beim Öffnen (im
// Zugriffsprotokoll gezählt), Bytes gleich der Datei, abgelaufener Link, viele
// Threads, die Werkzeuge mit einem Link und https mit einer eigenen Test-CA.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <random>
#include <set>
#include <thread>

#include "datei_quelle.hpp"
#include "link_text.hpp"
#include "minisign.hpp"
#include "nginx.hpp"
#include "ordovan_link.hpp"
#include "ordovan_quelle.hpp"
#include "prozess.hpp"
#include "speicher_ziel.hpp"
#include "update_dienst.hpp"
#include "verzeichnis.hpp"

namespace {

namespace fs = std::filesystem;
namespace m = vl::meldung;
using vl::Bytes;
using vltest::formKodiert;
using vltest::linkAuf;
using vltest::Nginx;
using vltest::NginxZeile;
// Written as 64-bit so that products such as 33 * MiB, and the offsets added to them, are computed
// in the width the sources use for file positions.
constexpr std::uint64_t MiB = 1048576;


Bytes dateiBytes(const fs::path& p) {
  const std::string s = vl::test::dateiText(p);
  return Bytes(s.begin(), s.end());
}

void schreibeBytes(const fs::path& p, const Bytes& b) {
  vl::test::schreibe(p, std::string_view(reinterpret_cast<const char*>(b.data()), b.size()));
}

// Each byte is the low eight bits of one mt19937 output. The standard fixes that sequence, so the
// same length and seed give the same bytes on each run and expected contents need not be stored.
Bytes muster(std::uint64_t n, std::uint32_t saat) {
  Bytes b(n);
  std::mt19937 z(saat);
  for (auto& c : b) c = static_cast<std::uint8_t>(z());
  return b;
}

// Packt ein kleines Projekt mit vl3d-pack; das Video ist groß genug für einen Bereich von 32 MiB.
fs::path packen(const fs::path& ordner, const std::string& optionen = "") {
  // The folder names are fixed: the unpacked project stays in `projekt` next to the finished
  // p.vl3d, and WerkzeugeMitLink compares against it later. A second project therefore needs its
  // own folder, as in Zip64KostetVierAnfragen.
  const fs::path quelle = ordner / "projekt";
  vl::test::schreibe(quelle / "project.json", R"({"name":"T","leitungen":[{"id":"L1","achse":[[0,0,0],[1,0,-0.5]]}]})");
  // The photos have staggered sizes, from 1000 bytes at i = 0 to 1000 + 997 * 11 = 11967 bytes at
  // i = 11, so the entries start at irregular offsets in the container.
  for (int i = 0; i < 12; ++i)
    schreibeBytes(quelle / "foto" / ("L1_" + std::to_string(i) + ".jpg"), muster(1000 + 997 * i, i));
  schreibeBytes(quelle / "doc" / "bericht.pdf", muster(70000, 99));
  // The extra MiB and the 17 bytes leave room for a read of 32 MiB that starts at byte 3 of the
  // video. Shrinking the video below 32 MiB + 3 would push that read into whatever follows it.
  schreibeBytes(quelle / "video" / "L1.mp4", muster(33 * MiB + 17, 7));
  const fs::path ziel = ordner / "p.vl3d";
  // The options stand unquoted in front of the paths so that the shell sees them as separate
  // arguments. The paths are in single quotes and must not contain one themselves.
  const auto lauf = vl::test::ausfuehren(std::string(VL3D_PACK) + " " + optionen + " '" + quelle.string() + "' '" +
                                         ziel.string() + "'");
  if (lauf.exitCode != 0) throw std::runtime_error("vl3d-pack: " + lauf.err);
  return ziel;
}

// Keeps the order of the log, so tests may address requests by index. The path compared is nginx's
// $uri, which is already decoded and normalised.
std::vector<NginxZeile> nurProjekt(const std::vector<NginxZeile>& zeilen) {
  std::vector<NginxZeile> aus;
  for (const auto& z : zeilen)
    if (z.pfad.starts_with("/api/vl3d/")) aus.push_back(z);
  return aus;
}

// Each test gets a freshly packed project and its own nginx. Members are destroyed in reverse
// order, so nginx_ stops and waits for its process before tmp_ goes; moving nginx_ above tmp_
// would turn that around.
class NginxTest : public ::testing::Test {
 protected:
  void SetUp() override {
    datei_ = packen(tmp_.pfad());
    // The constructor returns once the port accepts connections, so tests can send requests at
    // once. It also creates the www/api/vl3d folder that the copy below needs.
    nginx_ = std::make_unique<Nginx>(tmp_.pfad() / "nginx");
    fs::copy_file(datei_, nginx_->www() / "api" / "vl3d" / "p1.vl3d");
  }
  std::string link() const { return linkAuf(nginx_->adresse("/api/vl3d/p1.vl3d")); }

  vl::test::TempOrdner tmp_;
  fs::path datei_;
  std::unique_ptr<Nginx> nginx_;
};

TEST_F(NginxTest, OeffnenKostetDreiAnfragen) {
  const auto v = vl::linkOeffnen(link());
  ASSERT_TRUE(v.has_value()) << v.error();
  // protokoll() sends a marker request and waits until it shows up in the log, so the requests
  // made while opening are already written when they are counted here.
  const auto zeilen = nurProjekt(nginx_->protokoll());
  ASSERT_EQ(zeilen.size(), 3u);
  const std::uint64_t groesse = fs::file_size(datei_);
  // A request for one byte is enough to learn the file size, because a 206 answer carries the
  // total length in its Content-Range header.
  EXPECT_EQ(zeilen[0].range, "bytes=0-0");
  // The second request fetches the last 65578 bytes. Both ends of an HTTP range are inclusive, so
  // a file of 34800000 bytes would give bytes=34734422-34799999. The subtraction needs a file
  // larger than the window, which the video guarantees.
  EXPECT_EQ(zeilen[1].range, "bytes=" + std::to_string(groesse - 65578) + "-" + std::to_string(groesse - 1));
  for (const auto& z : zeilen) {
    EXPECT_EQ(z.methode, "GET");
    EXPECT_EQ(z.pfad, "/api/vl3d/p1.vl3d");
    // 206 shows that the range was honoured; a 200 would have delivered the whole file.
    EXPECT_EQ(z.status, 206);
  }
  // The display name comes from the link's name parameter, which travels as Haltung+12.vl3d, and
  // not from the path, which ends in p1.vl3d.
  EXPECT_EQ((*v)->name, "Haltung 12.vl3d");
  EXPECT_EQ((*v)->dateiGroesse, groesse);
  // Übertragen wurden nur Größe, Schwanzfenster und Verzeichnis, nicht die 33 MiB.
  std::uint64_t summe = 0;
  for (const auto& z : zeilen) summe += z.gesendet;
  // The first two requests account for 1 + 65578 bytes, which leaves up to 134420 for the
  // directory. The log counts body bytes without headers.
  EXPECT_LT(summe, 200000u);
}

TEST_F(NginxTest, Zip64KostetVierAnfragen) {
  vl::test::TempOrdner t;
  const fs::path z64 = packen(t.pfad(), "--zip64");
  fs::copy_file(z64, nginx_->www() / "api" / "vl3d" / "z64.vl3d");
  // Does not truncate the log but remembers how many lines it has, so the count below starts with
  // the ZIP64 file.
  nginx_->protokollLeeren();
  const auto v = vl::linkOeffnen(linkAuf(nginx_->adresse("/api/vl3d/z64.vl3d")));
  ASSERT_TRUE(v.has_value()) << v.error();
  const auto zeilen = nurProjekt(nginx_->protokoll());
  ASSERT_EQ(zeilen.size(), 4u);
  for (const auto& z : zeilen) EXPECT_EQ(z.pfad, "/api/vl3d/z64.vl3d");
  // Die dritte liest die 56 Bytes des ZIP64-Endsatzes.
  const std::string& r = zeilen[2].range;
  ASSERT_TRUE(r.starts_with("bytes=")) << r;
  // substr(6) skips "bytes=", and stoull stops at the hyphen. With bytes=100-155 this is 155 - 100
  // = 55, and since both ends count, 56 bytes are read.
  EXPECT_EQ(std::stoull(r.substr(r.find('-') + 1)) - std::stoull(r.substr(6)), 55u) << r;
  EXPECT_EQ(zeilen[2].gesendet, 56u);
}

// Jeder Eintrag und beliebige Bereiche kommen über den Link genau wie aus der Datei.
TEST_F(NginxTest, EintraegeUndBereicheGleichDerDatei) {
  const auto v = vl::linkOeffnen(link());
  ASSERT_TRUE(v.has_value()) << v.error();
  const auto lokal = vl::dateiOeffnen(datei_.string());
  ASSERT_TRUE(lokal.has_value()) << lokal.error();
  const Bytes alles = dateiBytes(datei_);
  // Equal counts, together with each remote name being found locally below, mean that neither side
  // has an entry the other lacks.
  ASSERT_EQ((*v)->eintraege.size(), (*lokal)->eintraege.size());
  for (const auto& [name, e] : (*v)->eintraege) {
    SCOPED_TRACE(name);
    const vl::Eintrag* l = (*lokal)->suche(name);
    ASSERT_NE(l, nullptr);
    EXPECT_EQ(e.groesse, l->groesse);
    EXPECT_EQ(e.kopfOffset, l->kopfOffset);
    const auto offset = vl::datenOffset(**v, e);
    ASSERT_TRUE(offset.has_value()) << offset.error();
    EXPECT_EQ(*offset, l->bekannterDatenOffset());
    // Skips just the content of the video, which is the one entry above 4 MiB. Its offset has been
    // compared by then, and its bytes are covered by the reads further down.
    if (e.groesse > 4 * MiB) continue;
    const auto bytes = (*v)->quelle->lesen(*offset, e.groesse);
    ASSERT_TRUE(bytes.has_value()) << bytes.error();
    EXPECT_TRUE(std::equal(bytes->begin(), bytes->end(), alles.begin() + static_cast<std::ptrdiff_t>(*offset)));
  }
  // The fixed seed repeats the same twenty ranges on each run, so a failure can be reproduced.
  std::mt19937_64 zufall(5);
  for (int i = 0; i < 20; ++i) {
    const std::uint64_t laenge = 1 + zufall() % (3 * MiB);
    // The + 1 allows a range to end exactly at the end of the file. With 10 bytes and a length of
    // 4, the start is drawn from 0 to 6, and 6 + 4 = 10 is the last one that fits.
    const std::uint64_t start = zufall() % (alles.size() - laenge + 1);
    const auto bytes = (*v)->quelle->lesen(start, laenge);
    ASSERT_TRUE(bytes.has_value()) << bytes.error();
    EXPECT_TRUE(std::equal(bytes->begin(), bytes->end(), alles.begin() + static_cast<std::ptrdiff_t>(start)))
        << start << "+" << laenge;
  }
  // Das letzte Byte der Datei und ein Bereich von 32 MiB in einer Anfrage.
  const auto letztes = (*v)->quelle->lesen(alles.size() - 1, 1);
  ASSERT_TRUE(letztes.has_value()) << letztes.error();
  EXPECT_EQ(letztes->at(0), alles.back());
  nginx_->protokollLeeren();
  // This lookup comes after the log was reset, yet one request is expected below. That holds
  // because the loop above has already resolved the video's offset; without it, reading the local
  // header would add a request.
  const std::uint64_t video = *vl::datenOffset(**v, *(*v)->suche("video/L1.mp4"));
  const auto gross = (*v)->quelle->lesen(video + 3, 32 * MiB);
  ASSERT_TRUE(gross.has_value()) << gross.error();
  EXPECT_TRUE(std::equal(gross->begin(), gross->end(), alles.begin() + static_cast<std::ptrdiff_t>(video + 3)));
  const auto zeilen = nurProjekt(nginx_->protokoll());
  ASSERT_EQ(zeilen.size(), 1u);
  // The end is inclusive, hence the - 1: if the video data began at 100, the range would be
  // 103-33554534. The single log line also shows that the source does not split a read of this
  // size.
  EXPECT_EQ(zeilen[0].range, "bytes=" + std::to_string(video + 3) + "-" + std::to_string(video + 3 + 32 * MiB - 1));
  EXPECT_EQ(zeilen[0].gesendet, 32 * MiB);
  // Über das Dateiende hinaus antwortet nginx mit 416.
  EXPECT_EQ((*v)->quelle->lesen(alles.size() - 2, 4).error(), "Der Ordovan antwortet mit Fehler 416.");
}

TEST_F(NginxTest, AbgelaufenBeimOeffnenUndMittenImLesen) {
  // No such file is put on the server; an exact location in the nginx configuration answers this
  // path with 403. The missing file after it gives 404, which must keep its own message instead of
  // passing as an expired link.
  const auto abgelaufen = vl::linkOeffnen(linkAuf(nginx_->adresse("/api/vl3d/abgelaufen.vl3d")));
  ASSERT_FALSE(abgelaufen.has_value());
  EXPECT_EQ(abgelaufen.error(), m::kLinkAbgelaufen);
  EXPECT_EQ(vl::linkOeffnen(linkAuf(nginx_->adresse("/api/vl3d/fehlt.vl3d"))).error(),
            "Der Ordovan antwortet mit Fehler 404.");

  const auto v = vl::linkOeffnen(link());
  ASSERT_TRUE(v.has_value()) << v.error();
  const vl::Eintrag& video = *(*v)->suche("video/L1.mp4");
  const auto offset = vl::datenOffset(**v, video);
  ASSERT_TRUE(offset.has_value()) << offset.error();
  ASSERT_TRUE((*v)->quelle->lesen(*offset, 4 * MiB).has_value());
  // nginx checks for this file on each request, so the lock takes effect without a restart and
  // hits a link that has just worked.
  vl::test::schreibe(nginx_->sperrDatei(), "");
  const auto mitten = (*v)->quelle->lesen(*offset + 4 * MiB, 4 * MiB);
  ASSERT_FALSE(mitten.has_value());
  EXPECT_EQ(mitten.error(), m::kLinkAbgelaufen);
  // Auch der lokale Kopf eines noch nicht benutzten Eintrags scheitert so.
  EXPECT_EQ(vl::datenOffset(**v, *(*v)->suche("doc/bericht.pdf")).error(), m::kLinkAbgelaufen);
  // Nichts wird gemerkt: gilt der Link wieder, geht es weiter.
  fs::remove(nginx_->sperrDatei());
  // The same range on the same open source that failed a moment ago, so a remembered error would
  // show here.
  EXPECT_TRUE((*v)->quelle->lesen(*offset + 4 * MiB, 4 * MiB).has_value());
}

// Viele Anfrage-Threads teilen den Klienten: alle Bytes stimmen, und nginx sieht
// nicht mehr Verbindungen als gleichzeitige Threads.
TEST_F(NginxTest, VieleThreadsWenigeVerbindungen) {
  const auto v = vl::linkOeffnen(link());
  ASSERT_TRUE(v.has_value()) << v.error();
  const Bytes alles = dateiBytes(datei_);
  constexpr int kThreads = 8, kJe = 30;
  // Atomic because all threads increment it. They only count failed or differing reads, and the
  // test checks the sum after joining.
  std::atomic<int> falsch{0};
  std::vector<std::thread> faeden;
  for (int t = 0; t < kThreads; ++t)
    faeden.emplace_back([&, t] {
      // Each thread has its own generator with its own seed, so no random state is shared and the
      // ranges stay reproducible. t is captured by value because the loop goes on changing it
      // while the threads run.
      std::mt19937_64 zufall(static_cast<unsigned>(100 + t));
      for (int i = 0; i < kJe; ++i) {
        const std::uint64_t laenge = 1 + zufall() % (512 * 1024);
        const std::uint64_t start = zufall() % (alles.size() - laenge + 1);
        const auto r = (*v)->quelle->lesen(start, laenge);
        if (!r || !std::equal(r->begin(), r->end(), alles.begin() + static_cast<std::ptrdiff_t>(start))) ++falsch;
      }
    });
  // The threads hold references to v, alles and falsch, so they must have finished before the
  // results are read and before the test returns.
  for (auto& f : faeden) f.join();
  EXPECT_EQ(falsch.load(), 0);
  const auto zeilen = nurProjekt(nginx_->protokoll());
  // Three requests for opening plus 8 * 30 = 240 reads make 243, so each read costs exactly one
  // request, without retries or splitting.
  EXPECT_EQ(zeilen.size(), 3u + kThreads * kJe);
  std::set<std::string> verbindungen;
  for (const auto& z : zeilen) verbindungen.insert(z.verbindung);
  // The three opening requests are among these lines, so their connection counts towards the limit
  // of eight. If the threads opened eight new ones instead of reusing it, there would be nine.
  EXPECT_LE(verbindungen.size(), static_cast<std::size_t>(kThreads));
}

// vl3d-ls und vl-serve nehmen einen Link wie einen Pfad.
TEST_F(NginxTest, WerkzeugeMitLink) {
  // formKodiert leaves letters, digits, . - _ + and % in the parameter values, so the link can
  // stand in single quotes on the command line. Without them the shell would act on the & before
  // name.
  const std::string l = link();
  const auto ls = vl::test::ausfuehren(std::string(VL3D_LS) + " '" + l + "'");
  ASSERT_EQ(ls.exitCode, 0) << ls.err;
  const auto index = nlohmann::json::parse(ls.aus);
  const auto lokal = nlohmann::json::parse(vl::test::ausfuehren(std::string(VL3D_LS) + " '" + datei_.string() + "'").aus);
  EXPECT_EQ(index["kennung"], l);
  EXPECT_EQ(index["name"], "Haltung 12.vl3d");
  EXPECT_EQ(index["groesse"], lokal["groesse"]);
  ASSERT_EQ(index["eintraege"].size(), lokal["eintraege"].size());
  for (const auto& [name, e] : lokal["eintraege"].items()) {
    EXPECT_EQ(index["eintraege"][name]["groesse"], e["groesse"]) << name;
    // Vor der ersten Nutzung nennt der Index den Offset des lokalen Kopfes.
    EXPECT_LT(index["eintraege"][name]["offset"], e["offset"]) << name;
  }

  const auto fremd = vl::test::ausfuehren(std::string(VL3D_LS) + " 'velorin://oeffnen?url=" +
                                          formKodiert("http://boese.example/api/vl3d/p1.vl3d") + "'");
  EXPECT_EQ(fremd.exitCode, 1);
  EXPECT_EQ(fremd.err, std::string(m::kFremderLink) + "\n");

  // Port 0 lets the system pick a free one, so the address has to be read from the service's first
  // line. It ends with a slash, as the paths below are appended directly.
  vl::test::Dienst dienst({VL_SERVE, "--port", "0", l});
  const std::string basis = dienst.ersteZeile();
  // --noproxy keeps curl from sending the local request through a proxy set in the environment.
  const auto idx = vl::test::ausfuehren("curl -s --noproxy '*' '" + basis + "vl/index'");
  ASSERT_EQ(idx.exitCode, 0) << idx.err;
  EXPECT_EQ(nlohmann::json::parse(idx.aus)["name"], "Haltung 12.vl3d");
  const auto pj = vl::test::ausfuehren("curl -s --noproxy '*' '" + basis + "vl/e/project.json'");
  EXPECT_EQ(pj.aus, vl::test::dateiText(tmp_.pfad() / "projekt" / "project.json"));
  // The inclusive range 1000-1999 is 1000 bytes long and matches substr(1000, 1000). The slash in
  // the entry name is sent as %2F.
  const auto stueck = vl::test::ausfuehren("curl -s --noproxy '*' -r 1000-1999 '" + basis + "vl/e/video%2FL1.mp4'");
  const std::string video = vl::test::dateiText(tmp_.pfad() / "projekt" / "video" / "L1.mp4");
  EXPECT_EQ(stueck.aus, video.substr(1000, 1000));
}

// nginx dekodiert den Pfad, bevor es Punktabschnitte auflöst: die kodierten Umwege
// kämen bei /geheim.vl3d an (Rückstriche lösen andere Server so auf). Jeder dieser
// Links wird abgelehnt, bevor eine Anfrage hinausgeht.
TEST_F(NginxTest, PfadUmwegeErreichenDenServerNicht) {
  // A complete project outside /api/vl3d/: if a detour got through, vl3d-ls would find a valid
  // file there and exit with 0 instead of 1.
  fs::copy_file(datei_, nginx_->www() / "geheim.vl3d");
  // Decoded, the first one is /api/vl3d/../../geheim.vl3d, where the two steps up cancel vl3d and
  // api and leave /geheim.vl3d. The others vary upper and lower case, half-encoded dots, encoded
  // slashes and backslashes.
  const char* umwege[] = {
      "/api/vl3d/%2e%2e/%2e%2e/geheim.vl3d",
      "/api/vl3d/%2E%2E/%2E%2E/geheim.vl3d",
      "/api/vl3d/.%2e/%2E./geheim.vl3d",
      "/api/vl3d/..%2f..%2fgeheim.vl3d",
      "/api/vl3d/%2e%2e%2F%2e%2e%2Fgeheim.vl3d",
      "/api/vl3d/..%5c..%5cgeheim.vl3d",
      "/api/vl3d/..\\..\\geheim.vl3d",
  };
  nginx_->protokollLeeren();
  for (const char* pfad : umwege) {
    SCOPED_TRACE(pfad);
    // linkAuf encodes the percent sign once more, so %2e travels as %252e, and decoding the url
    // parameter gives back exactly the spelling in the table.
    const auto ls = vl::test::ausfuehren(std::string(VL3D_LS) + " '" + linkAuf(nginx_->adresse(pfad)) + "'");
    EXPECT_EQ(ls.exitCode, 1) << ls.aus;
    EXPECT_EQ(ls.err, std::string(m::kFremderLink) + "\n");
  }
  // Looks at the whole log rather than through nurProjekt: a resolved detour would be logged as
  // /geheim.vl3d, and that filter would drop it.
  EXPECT_TRUE(nginx_->protokoll().empty());
}

// https mit einer Test-CA, der nur dieser Prozess vertraut (nie dem System).
class HttpsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const fs::path o = tmp_.pfad();
    vl::test::schreibe(o / "server.ext",
                       "subjectAltName=DNS:localhost,IP:127.0.0.1\nbasicConstraints=CA:FALSE\n"
                       "keyUsage=digitalSignature\nextendedKeyUsage=serverAuth\n");
    vl::test::schreibe(o / "fremd.ext", "subjectAltName=DNS:anderer.example\nextendedKeyUsage=serverAuth\n");
    // -nodes leaves the keys unencrypted, so nginx can load them without asking for a passphrase.
    const std::string ec = " -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes";
    // Opens a single quote that each file name in the commands closes: q + "ca.key'" becomes
    // '/ordner/ca.key' for a folder /ordner.
    const std::string q = "'" + o.string() + "/";
    // The order matters: the CA comes first because both signing steps read ca.pem and ca.key, and
    // each request file must exist before it is signed.
    for (const std::string& befehl : {
             "openssl req -x509" + ec + " -keyout " + q + "ca.key' -out " + q + "ca.pem' -days 2 -subj '/CN=Velorin Test-CA'",
             "openssl req" + ec + " -keyout " + q + "server.key' -out " + q + "server.csr' -subj '/CN=localhost'",
             "openssl x509 -req -in " + q + "server.csr' -CA " + q + "ca.pem' -CAkey " + q + "ca.key' -CAcreateserial -days 2 -out " + q + "server.pem' -extfile " + q + "server.ext'",
             "openssl req" + ec + " -keyout " + q + "fremd.key' -out " + q + "fremd.csr' -subj '/CN=anderer.example'",
             "openssl x509 -req -in " + q + "fremd.csr' -CA " + q + "ca.pem' -CAkey " + q + "ca.key' -CAcreateserial -days 2 -out " + q + "fremd.pem' -extfile " + q + "fremd.ext'",
         }) {
      const auto lauf = vl::test::ausfuehren(befehl + " 2>&1");
      // A fatal failure in SetUp makes GoogleTest skip the test body, so no server is started with
      // missing certificates.
      ASSERT_EQ(lauf.exitCode, 0) << befehl << "\n" << lauf.aus;
    }
    datei_ = packen(o);
  }
  // zert selects the pair of .pem and .key, and zusatz ends up in nginx's server block. Each
  // server in a test needs its own name, since that becomes its folder. Nginx can be neither
  // copied nor moved, hence the pointer.
  std::unique_ptr<Nginx> server(const std::string& name, const std::string& zert, const std::string& zusatz = "") {
    auto n = std::make_unique<Nginx>(tmp_.pfad() / name,
                                     Nginx::Tls{tmp_.pfad() / (zert + ".pem"), tmp_.pfad() / (zert + ".key")}, zusatz);
    fs::copy_file(datei_, n->www() / "api" / "vl3d" / "p1.vl3d");
    return n;
  }
  vl::OrdovanEinstellungen mitTestCa() const {
    vl::OrdovanEinstellungen e;
    e.caDatei = (tmp_.pfad() / "ca.pem").string();
    return e;
  }

  vl::test::TempOrdner tmp_;
  fs::path datei_;
};

// The message is checked in two halves because the text between the parentheses describes the
// actual connection error and varies.
const std::string kOhneVerbindungAnfang = "Keine Verbindung zum Ordovan (";
const std::string kOhneVerbindungEnde = "). Ohne Internet die Datei bitte herunterladen.";

TEST_F(HttpsTest, OeffnetMitTestCaUndPrueftDasZertifikat) {
  const auto n = server("tls", "server");
  const std::string l = linkAuf(n->adresse("/api/vl3d/p1.vl3d"));
  ASSERT_TRUE(l.find("https%3A%2F%2F127.0.0.1%3A") != std::string::npos) << l;
  const auto v = vl::linkOeffnen(l, mitTestCa());
  ASSERT_TRUE(v.has_value()) << v.error();
  const Bytes alles = dateiBytes(datei_);
  const vl::Eintrag& video = *(*v)->suche("video/L1.mp4");
  const auto offset = vl::datenOffset(**v, video);
  ASSERT_TRUE(offset.has_value()) << offset.error();
  const auto bytes = (*v)->quelle->lesen(*offset, 2 * MiB);
  ASSERT_TRUE(bytes.has_value()) << bytes.error();
  EXPECT_TRUE(std::equal(bytes->begin(), bytes->end(), alles.begin() + static_cast<std::ptrdiff_t>(*offset)));

  // Ohne die Test-CA gilt nur der Vertrauensspeicher des Systems: kein Öffnen.
  const auto ohne = vl::linkOeffnen(l);
  ASSERT_FALSE(ohne.has_value());
  EXPECT_TRUE(ohne.error().starts_with(kOhneVerbindungAnfang) && ohne.error().ends_with(kOhneVerbindungEnde))
      << ohne.error();
  // The same server has just answered with the test CA, so the error must come from the
  // certificate check and not from an unreachable port.
  EXPECT_NE(ohne.error().find("certificate"), std::string::npos) << ohne.error();
}

// This certificate is signed by the same test CA, so the chain is accepted and the host name is
// the one thing that does not fit: it names anderer.example, while the link goes to 127.0.0.1.
TEST_F(HttpsTest, ZertifikatFuerEinenAnderenHost) {
  const auto n = server("fremd", "fremd");
  const auto v = vl::linkOeffnen(linkAuf(n->adresse("/api/vl3d/p1.vl3d")), mitTestCa());
  ASSERT_FALSE(v.has_value());
  EXPECT_TRUE(v.error().starts_with(kOhneVerbindungAnfang) && v.error().ends_with(kOhneVerbindungEnde)) << v.error();
  EXPECT_NE(v.error().find("127.0.0.1"), std::string::npos) << v.error();
}

// Eine Weiterleitung von https nach http wird nicht gefolgt.
TEST_F(HttpsTest, KeineWeiterleitungVonHttpsNachHttp) {
  vl::test::TempOrdner t;
  // Must be running before the TLS server is configured, because its port goes into the redirect.
  // It runs without TLS, so protokoll() can use its marker request and an empty log really means
  // that nobody called.
  Nginx klar(t.pfad());
  fs::copy_file(datei_, klar.www() / "api" / "vl3d" / "p1.vl3d");
  const auto n = server("tls", "server",
                        "    location = /api/vl3d/weiter.vl3d { return 302 " + klar.adresse("/api/vl3d/p1.vl3d") + "; }");
  const auto v = vl::linkOeffnen(linkAuf(n->adresse("/api/vl3d/weiter.vl3d")), mitTestCa());
  ASSERT_FALSE(v.has_value());
  EXPECT_EQ(v.error(), m::kFremdeWeiterleitung);
  EXPECT_TRUE(nurProjekt(klar.protokoll()).empty());
}

// Die Aktualisierung über https wie mit dem eingestellten Endpunkt: Manifest und Update von nginx,
// Zertifikat von der Test-CA; ein Zertifikat für einen anderen Host bekommt keine Antwort.
TEST_F(HttpsTest, AktualisierungUeberHttps) {
  const auto n = server("update", "server");
  const vltest::MinisignSchluessel schluessel(tmp_.pfad() / "schluessel", "update");
  const fs::path neu = n->www() / "velorin-viewer-0.19.0";
  // The file has to be complete before the manifest is written, since the signature in it is made
  // for this file. The manifest in turn needs the running server, whose port is part of the url.
  schreibeBytes(neu, muster(100000, 3));
  vl::test::schreibe(n->www() / "releases" / "download" / "aktuell" / "latest-viewer.json",
                     nlohmann::json{{"version", "0.19.0"},
                                    {"platforms",
                                     {{"linux-x86_64",
                                       {{"url", n->adresse("/velorin-viewer-0.19.0")},
                                        {"signature", schluessel.signatur(neu, true, "velorin-viewer 0.19.0 linux-x86_64")}}}}}}
                         .dump());
  vl::UpdateEinstellungen e;
  e.endpunkte = {n->adresse("/releases/download/aktuell/latest-viewer.json")};
  e.oeffentlicherSchluessel = schluessel.oeffentlichBase64();
  // Older than the 0.19.0 in the manifest, so the search has something to offer.
  e.aktuelleVersion = "0.18.0";
  e.caDatei = (tmp_.pfad() / "ca.pem").string();
  const auto fund = vl::updateSuchen(e);
  // Two levels: the outer value is missing when the search failed, the inner one when it succeeded
  // without finding an update. The output tells the two apart.
  ASSERT_TRUE(fund && *fund) << (fund ? "nichts" : fund.error());
  EXPECT_FALSE((*fund)->httpErlaubt);
  std::uint64_t geladen = 0;
  vltest::SpeicherZiel ziel;
  const auto bytes =
      vl::updateLaden(e, **fund, [&](std::uint64_t stueck, std::optional<std::uint64_t>) { geladen += stueck; }, ziel);
  ASSERT_TRUE(bytes) << bytes.error();
  EXPECT_EQ(ziel.bytes, dateiBytes(neu));
  // The sum of the reported pieces, the returned length and the bytes in the target must agree;
  // here each is 100000.
  EXPECT_EQ(geladen, *bytes);
  EXPECT_EQ(*bytes, ziel.bytes.size());

  const auto fremd = server("update-fremd", "fremd");
  // Just the endpoint changes; key, version and CA stay as in the successful search. This server
  // has no manifest, which does not matter because the connection already ends at the certificate.
  e.endpunkte = {fremd->adresse("/releases/download/aktuell/latest-viewer.json")};
  const auto f = vl::updateSuchen(e);
  ASSERT_FALSE(f);
  EXPECT_TRUE(f.error().starts_with("Keine Verbindung zum Update-Server (")) << f.error();
}

}  // namespace
