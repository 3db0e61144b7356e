// Entfernte Quelle gegen den eigenen Fehlerserver: genaue Range-Anfragen beim
// Öffnen und Lesen, kurze Antworten, 200 statt 206, Abbrüche, Stille und Fehlerstatus.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <optional>
#include <random>
#include <thread>

#include "fehlerserver.hpp"
#include "lesedienst.hpp"
#include "ordovan_link.hpp"
#include "ordovan_quelle.hpp"
#include "pruefsumme.hpp"
#include "speicher_quelle.hpp"
#include "verzeichnis.hpp"
#include "zip_bau.hpp"

namespace {

using namespace vltest;
namespace m = vl::meldung;
constexpr std::uint64_t MiB = 1048576;

// Fills n bytes from a 32-bit xorshift generator, so the same seed gives the same bytes in every
// run. Neighbouring positions hold varying values, which lets a comparison notice data that was
// read from a wrong offset.
Bytes muster(std::uint64_t n, std::uint32_t saat) {
  Bytes b(n);
  // Xorshift would stay at zero forever if it started there. The +1 makes seed 0 start at 1, and
  // seed 7, the one used for the video, starts at 1401181144.
  std::uint32_t x = saat * 2654435761u + 1;
  for (auto& c : b) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    c = static_cast<std::uint8_t>(x);
  }
  return b;
}

// Builds the link a user would click. The address is percent-encoded, so ':' becomes "%3A" and '/'
// becomes "%2F" and none of its characters can end the url parameter early. In the name just
// spaces are replaced, by '+', so a name passed here must not contain '&', '%' or '+'.
std::string linkAuf(const std::string& adresse, const std::string& name = "Haltung 12.vl3d") {
  std::string kodiert;
  // The loop variable is unsigned because std::isalnum is undefined for negative values, and
  // because c >> 4 must give an index from 0 to 15 into the digit string.
  for (unsigned char c : adresse) {
    if (std::isalnum(c) || c == '.' || c == '-' || c == '_') kodiert.push_back(static_cast<char>(c));
    else kodiert += "%" + std::string(1, "0123456789ABCDEF"[c >> 4]) + "0123456789ABCDEF"[c & 15];
  }
  std::string n;
  for (char c : name) n += c == ' ' ? std::string("+") : std::string(1, c);
  return "velorin://oeffnen?url=" + kodiert + "&name=" + n;
}

// Wartet auf einen Zustand eines anderen Fadens; die Frist schützt nur vor Hängern.
template <class F>
bool bisWahr(F f) {
  const auto ende = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (!f()) {
    // The deadline is checked after f() has returned false, so a condition that already holds
    // succeeds without any sleep.
    if (std::chrono::steady_clock::now() > ende) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

// Both ends are inclusive, as in an HTTP Range header. Ten bytes from 100 are bereich(100, 109),
// which is why callers pass start + length - 1.
std::string bereich(std::uint64_t a, std::uint64_t b) {
  return "bytes=" + std::to_string(a) + "-" + std::to_string(b);
}

// Ein Projekt mit kleinen Einträgen und einem Video von 40 MiB.
ZipDatei projekt(bool zip64 = false) {
  // The order of the entries fixes the indexes that the tests use in z.kopf and z.daten: 0 is
  // manifest.json, 1 is project.json, 2 is the video and 3 is z.txt. Inserting an entry in between
  // shifts them, and the entry count of 4 in the opening test changes too.
  ZipBau bau;
  bau.eintrag("manifest.json", R"({"dateien":{}})");
  bau.eintrag("project.json", R"({"leitungen":[]})");
  ZipTeil video;
  video.name = "video/L1.mp4";
  video.daten = muster(40 * MiB, 7);
  bau.eintrag(std::move(video));
  bau.eintrag("z.txt", "zuletzt");
  if (zip64) bau.zip64Ende();
  return bau.bauen();
}

// The archive is built once, at the first call, and then shared, because it holds more than 40
// MiB. It is const, so a test that wants to alter bytes has to build its own copy with projekt().
const ZipDatei& standard() {
  static const ZipDatei z = projekt();
  return z;
}

// Limits for the client in these tests. The cases in which the server falls silent wait until such
// a limit ends the request, so larger values make the whole suite slower.
vl::OrdovanEinstellungen kurz() {
  vl::OrdovanEinstellungen e;
  e.verbindenFrist = std::chrono::milliseconds(5000);
  e.lesePause = std::chrono::seconds(1);
  return e;
}

// Die drei Anfragen des Öffnens: Größe, Schwanzfenster, Zentralverzeichnis.
std::vector<std::string> oeffnenAnfragen(const ZipDatei& z) {
  // The minimum keeps the subtraction in the next line from wrapping below zero. A file of 1000
  // bytes would be asked for as bytes=0-999, while the 40 MiB project gets a window of 65578
  // bytes.
  const std::uint64_t fenster = std::min<std::uint64_t>(z.groesse(), 65578);
  std::vector<std::string> r = {"bytes=0-0", bereich(z.groesse() - fenster, z.groesse() - 1)};
  // A zero offset stands for an archive without a ZIP64 end record. Otherwise its 56 bytes are
  // expected as a request of their own, between the tail window and the central directory, because
  // the order of the list is compared as well.
  if (z.zip64Ende) r.push_back(bereich(z.zip64Ende, z.zip64Ende + 55));
  r.push_back(bereich(z.vzOffset, z.vzOffset + z.vzGroesse - 1));
  return r;
}

// The returned function keeps a reference to datei, not a copy. The bytes must therefore outlive
// the server, which holds here because they come from standard() or from a local declared before
// the server. The default for hoechstens sets no practical limit.
FehlerServer::Verhalten ordentlich(const Bytes& datei, std::uint64_t hoechstens = UINT64_MAX) {
  return [&datei, hoechstens](const HttpAnfrage& a) { return teilstueck(datei, a, hoechstens); };
}

TEST(OrdovanQuelle, OeffnenKostetDreiAnfragen) {
  const ZipDatei& z = standard();
  FehlerServer server(ordentlich(z.bytes));
  const auto v = vl::linkOeffnen(linkAuf(server.adresse("/api/vl3d/p1.vl3d")), kurz());
  ASSERT_TRUE(v.has_value()) << v.error();
  // Compares text and order of the requests, so an additional, missing or differently cut request
  // fails here even if the project opens correctly.
  EXPECT_EQ(server.ranges(), oeffnenAnfragen(z));
  for (const auto& a : server.anfragen()) {
    EXPECT_EQ(a.methode, "GET");
    EXPECT_EQ(a.pfad, "/api/vl3d/p1.vl3d");
    EXPECT_TRUE(a.kopf("user-agent").starts_with("Velorin-Viewer/")) << a.kopf("user-agent");
  }
  EXPECT_EQ(server.verbindungen(), 1);  // eine Verbindung, weiterverwendet
  EXPECT_EQ((*v)->name, "Haltung 12.vl3d");
  EXPECT_EQ((*v)->dateiGroesse, z.groesse());
  ASSERT_EQ((*v)->eintraege.size(), 4u);
  // Lokale Köpfe werden erst bei Bedarf gelesen.
  for (const auto& [name, e] : (*v)->eintraege) EXPECT_EQ(e.bekannterDatenOffset(), 0u) << name;
  EXPECT_EQ((*v)->suche("video/L1.mp4")->groesse, 40 * MiB);
}

TEST(OrdovanQuelle, Zip64KostetVierAnfragen) {
  const ZipDatei z = projekt(true);
  FehlerServer server(ordentlich(z.bytes));
  const auto v = vl::linkOeffnen(linkAuf(server.adresse("/api/vl3d/p1.vl3d")), kurz());
  ASSERT_TRUE(v.has_value()) << v.error();
  EXPECT_EQ(server.ranges(), oeffnenAnfragen(z));
  // The explicit count is needed besides the comparison above. If projekt(true) left zip64Ende at
  // zero, oeffnenAnfragen would expect three requests, and the comparison alone could pass without
  // touching ZIP64.
  EXPECT_EQ(server.ranges().size(), 4u);
}

TEST(OrdovanQuelle, EintragLesenHoltErstDenKopfDannDieDaten) {
  const ZipDatei& z = standard();
  FehlerServer server(ordentlich(z.bytes));
  const auto v = vl::linkOeffnen(linkAuf(server.adresse("/api/vl3d/p1.vl3d")), kurz());
  ASSERT_TRUE(v.has_value()) << v.error();
  // Drops the requests recorded while opening, so that the ranges checked below belong to this
  // entry alone.
  server.vergessen();
  const vl::Eintrag& e = *(*v)->suche("project.json");
  const auto offset = vl::datenOffset(**v, e);
  ASSERT_TRUE(offset.has_value()) << offset.error();
  EXPECT_EQ(*offset, z.daten[1]);
  const auto bytes = (*v)->quelle->lesen(*offset, e.groesse);
  ASSERT_TRUE(bytes.has_value()) << bytes.error();
  EXPECT_EQ(std::string(bytes->begin(), bytes->end()), R"({"leitungen":[]})");
  // The first range covers the 30 bytes of the fixed part of a local ZIP header. The lengths of
  // name and extra field stand in it, and the data starts after both: for the 12 characters of
  // project.json and no extra field that is 42 bytes after the header.
  EXPECT_EQ(server.ranges(), (std::vector<std::string>{bereich(z.kopf[1], z.kopf[1] + 29),
                                                       bereich(z.daten[1], z.daten[1] + e.groesse - 1)}));
  // Der Datenoffset bleibt gemerkt: kein zweiter Kopf.
  server.vergessen();
  EXPECT_EQ(vl::datenOffset(**v, e), z.daten[1]);
  EXPECT_TRUE(server.ranges().empty());
}

TEST(OrdovanQuelle, LaengeNullBeruehrtDasNetzNicht) {
  const ZipDatei& z = standard();
  FehlerServer server(ordentlich(z.bytes));
  // The source is created directly instead of through linkOeffnen, because opening a project would
  // already send requests and the counts of zero below could not hold.
  const auto q = vl::OrdovanQuelle::erstellen(server.adresse("/api/vl3d/p1.vl3d"), kurz());
  ASSERT_TRUE(q.has_value());
  const auto leer = (*q)->lesen(12, 0);
  ASSERT_TRUE(leer.has_value());
  EXPECT_TRUE(leer->empty());
  EXPECT_EQ(server.anfragen().size(), 0u);
  EXPECT_EQ(server.verbindungen(), 0);
}

// Ein Server, der nie mehr als 1 MiB je Antwort gibt: 32 MiB kommen mit 32 Anfragen,
// jede verlangt genau den Rest.
TEST(OrdovanQuelle, KurzeAntwortenWerdenFortgesetzt) {
  const ZipDatei& z = standard();
  // The limit of 1 MiB leaves the opening undisturbed, since its three requests ask for less than
  // that. It takes effect in the long read below.
  FehlerServer server(ordentlich(z.bytes, MiB));
  const auto v = vl::linkOeffnen(linkAuf(server.adresse("/api/vl3d/p1.vl3d")), kurz());
  ASSERT_TRUE(v.has_value()) << v.error();
  // The odd distance of 12345 bytes keeps the read from starting at the beginning of the entry, so
  // an offset that gets lost between the pieces shows up in the comparison.
  const std::uint64_t start = z.daten[2] + 12345;
  server.vergessen();
  const auto bytes = (*v)->quelle->lesen(start, 32 * MiB);
  ASSERT_TRUE(bytes.has_value()) << bytes.error();
  ASSERT_EQ(bytes->size(), 32 * MiB);
  EXPECT_TRUE(std::equal(bytes->begin(), bytes->end(), z.bytes.begin() + static_cast<std::ptrdiff_t>(start)));
  std::vector<std::string> erwartet;
  // The end stays fixed while the start advances by what has arrived: first start to start + 32
  // MiB - 1, then start + 1 MiB to the same end, and in the last request exactly the final 1 MiB.
  for (std::uint64_t k = 0; k < 32; ++k) erwartet.push_back(bereich(start + k * MiB, start + 32 * MiB - 1));
  EXPECT_EQ(server.ranges(), erwartet);
}

// Sendet ein Server mehr als verlangt, wird genau der Bereich genommen und der Rest
// nicht gelesen: die Verbindung wird geschlossen, der Server bleibt auf seinen Bytes sitzen.
TEST(OrdovanQuelle, UeberschussWirdNichtGelesen) {
  const ZipDatei& z = standard();
  FehlerServer server(ordentlich(z.bytes));
  const auto v = vl::linkOeffnen(linkAuf(server.adresse("/api/vl3d/p1.vl3d")), kurz());
  ASSERT_TRUE(v.has_value()) << v.error();
  // The behaviour is exchanged after opening, so the project opens with correct answers and just
  // the read below meets the oversized one.
  server.verhalten([&](const HttpAnfrage& a) {
    HttpAntwort t = teilstueck(z.bytes, a);
    // substr(6) cuts off "bytes=", and stoull stops at the hyphen, so "bytes=100-109" gives 100.
    const std::uint64_t von = std::stoull(a.range().substr(6));
    t.fremderInhalt = std::span<const std::uint8_t>(z.bytes).subspan(von);  // alles bis zum Dateiende
    return t;
  });
  server.vergessen();
  const std::uint64_t start = z.daten[2];
  const auto bytes = (*v)->quelle->lesen(start, 10);
  ASSERT_TRUE(bytes.has_value()) << bytes.error();
  EXPECT_EQ(*bytes, Bytes(z.bytes.begin() + static_cast<std::ptrdiff_t>(start),
                          z.bytes.begin() + static_cast<std::ptrdiff_t>(start + 10)));
  EXPECT_EQ(server.ranges(), std::vector<std::string>{bereich(start, start + 9)});
  // Der Server wird die gut 40 MiB nicht los (Puffer des Systems fassen weit weniger):
  // sein Senden scheitert, sobald der Klient die Verbindung schließt.
  EXPECT_TRUE(bisWahr([&] { return server.abgewiesen() >= 1; }));
}

// One row of the error tables: a server behaviour and the message the client must report for it.
// The text in was names the row in the test output.
struct Fall {
  std::string was;
  FehlerServer::Verhalten verhalten;
  // Die genaue Meldung; „…“ steht für den Fehlertext von libcurl, der nicht leer sein darf.
  std::string meldung;
};

// The ellipsis splits the text into a fixed beginning and a fixed end. meldungPasst compares these
// two and requires some text between them.
const std::string kOhneVerbindung = "Keine Verbindung zum Ordovan (…). Ohne Internet die Datei bitte herunterladen.";
const std::string kAbgebrochen = std::string(m::kVerbindungAbgebrochen) + "…";

// Without an ellipsis the message must match exactly. The parameter muster hides the function of
// the same name in here.
void meldungPasst(const std::string& gesehen, const std::string& muster) {
  const auto luecke = muster.find("…");
  if (luecke == std::string::npos) {
    EXPECT_EQ(gesehen, muster);
    return;
  }
  // The ellipsis takes several bytes in UTF-8, so its length is taken from the string. Skipping a
  // single byte would leave part of the character at the start of ende.
  const std::string anfang = muster.substr(0, luecke), ende = muster.substr(luecke + std::string("…").size());
  // The strict size comparison demands at least one byte in the gap, and it also stops beginning
  // and end from matching the same characters. For kAbgebrochen the end is empty, so a message
  // consisting of the bare constant fails.
  EXPECT_TRUE(gesehen.starts_with(anfang) && gesehen.ends_with(ende) &&
              gesehen.size() > anfang.size() + ende.size())
      << gesehen;
}

// Fehler beim Lesen nach einem gelungenen Öffnen, in der Tabelle mit ihren Meldungen.
TEST(OrdovanQuelle, FehlerBeimLesen) {
  const ZipDatei& z = standard();
  const std::span<const std::uint8_t> datei(z.bytes);
  // Produces answers that break off: teilstueck prepares the complete range, but only half of its
  // content is sent before ende takes effect. For the 2 MiB read below that is 1 MiB. ende is
  // captured by value because the inner function outlives this call, whereas datei lives until the
  // end of the test.
  const auto halbeAntwort = [&](HttpAntwort::Ende ende) {
    return [&, ende](const HttpAnfrage& a) {
      HttpAntwort t = teilstueck(datei, a);
      t.sendenBis = t.fremderInhalt.size() / 2;
      t.ende = ende;
      return t;
    };
  };
  // The rows separate two kinds of broken transfer. If part of the content has arrived, the
  // message is kAbgebrochen; if no answer came at all, it is kOhneVerbindung. Successful statuses
  // other than 206 lead to kKeineTeilstuecke, and 403 is reported as an expired link instead of
  // with its number.
  const Fall faelle[] = {
      {"200 statt 206",
       [&](const HttpAnfrage&) {
         HttpAntwort t;
         t.fremderInhalt = datei;
         return t;
       },
       m::kKeineTeilstuecke},
      {"204", [&](const HttpAnfrage&) { return textAntwort(204, ""); }, m::kKeineTeilstuecke},
      {"403", [&](const HttpAnfrage&) { return textAntwort(403, "abgelaufen"); }, m::kLinkAbgelaufen},
      {"404", [&](const HttpAnfrage&) { return textAntwort(404, "weg"); }, "Der Ordovan antwortet mit Fehler 404."},
      {"416", [&](const HttpAnfrage&) { return textAntwort(416, ""); }, "Der Ordovan antwortet mit Fehler 416."},
      {"500", [&](const HttpAnfrage&) { return textAntwort(500, "kaputt"); }, "Der Ordovan antwortet mit Fehler 500."},
      {"503", [&](const HttpAnfrage&) { return textAntwort(503, ""); }, "Der Ordovan antwortet mit Fehler 503."},
      {"leeres Teilstück",
       [&](const HttpAnfrage& a) {
         HttpAntwort t = teilstueck(datei, a);
         t.fremderInhalt = {};
         return t;
       },
       m::kOrdovanKuerzer},
      {"Inhalt kürzer als angekündigt, dann FIN", halbeAntwort(HttpAntwort::Ende::schliessen),
       kAbgebrochen},
      {"Verbindung mitten im Inhalt zurückgesetzt", halbeAntwort(HttpAntwort::Ende::zuruecksetzen),
       kAbgebrochen},
      {"Stillstand mitten im Inhalt", halbeAntwort(HttpAntwort::Ende::stehenBleiben), kAbgebrochen},
      {"Server antwortet nicht",
       [&](const HttpAnfrage&) {
         HttpAntwort t;
         t.stumm = true;
         return t;
       },
       kOhneVerbindung},
      {"Verbindung ohne Antwort geschlossen",
       [&](const HttpAnfrage&) {
         HttpAntwort t;
         t.auflegen = true;
         return t;
       },
       kOhneVerbindung},
  };
  for (const auto& f : faelle) {
    SCOPED_TRACE(f.was);
    // Each row gets a fresh server and a fresh client, so a connection broken by one case cannot
    // influence the next.
    FehlerServer server(ordentlich(z.bytes));
    const auto v = vl::linkOeffnen(linkAuf(server.adresse("/api/vl3d/p1.vl3d")), kurz());
    ASSERT_TRUE(v.has_value()) << v.error();
    server.verhalten(f.verhalten);
    const auto r = (*v)->quelle->lesen(z.daten[2] + 100, 2 * MiB);
    ASSERT_FALSE(r.has_value());
    meldungPasst(r.error(), f.meldung);
  }
}

// Derselbe Katalog schon beim Öffnen, an der Größenabfrage.
TEST(OrdovanQuelle, FehlerBeimOeffnen) {
  const ZipDatei& z = standard();
  // Answers whatever is asked with one byte, which fits the size request bytes=0-0. An empty wert
  // leaves the header out. Both values are captured by copy because the returned function is
  // called after this one has ended.
  const auto mitContentRange = [&](std::string wert, int status = 206) {
    return [wert, status](const HttpAnfrage&) {
      HttpAntwort t = textAntwort(status, "x");
      if (!wert.empty()) t.koepfe.emplace_back("Content-Range", wert);
      return t;
    };
  };
  // Most rows fail at the size request itself. The row with status 200 and a size of 10 shows that
  // the header counts, not the status: its message concerns the archive, which is reached only
  // once the size has been accepted.
  const Fall faelle[] = {
      {"Content-Range mit *", mitContentRange("bytes 0-0/*"), m::kKeineGroesse},
      {"ohne Content-Range", mitContentRange(""), m::kKeineGroesse},
      {"200 ohne Content-Range", mitContentRange("", 200), m::kKeineGroesse},
      {"Größe keine Zahl", mitContentRange("bytes 0-0/zwölf"), m::kKeineGroesse},
      {"Größe negativ", mitContentRange("bytes 0-0/-5"), m::kKeineGroesse},
      {"200 mit Content-Range zählt", mitContentRange("bytes 0-0/10", 200),
       "Keine gültige Projektdatei (Inhaltsverzeichnis fehlt – Download unvollständig?)"},
      {"403", [](const HttpAnfrage&) { return textAntwort(403, ""); }, m::kLinkAbgelaufen},
      {"401", [](const HttpAnfrage&) { return textAntwort(401, ""); }, "Der Ordovan antwortet mit Fehler 401."},
      {"502", [](const HttpAnfrage&) { return textAntwort(502, ""); }, "Der Ordovan antwortet mit Fehler 502."},
      {"keine Antwort",
       [](const HttpAnfrage&) {
         HttpAntwort t;
         t.stumm = true;
         return t;
       },
       kOhneVerbindung},
      // Größe bekannt, aber das Schwanzfenster kommt als ganze Datei.
      {"200 statt 206 nach der Größe",
       [&](const HttpAnfrage& a) {
         // The size request is answered correctly so that the failure moves to the next step, the
         // tail window.
         if (a.range() == "bytes=0-0") return teilstueck(z.bytes, a);
         HttpAntwort t;
         t.fremderInhalt = z.bytes;
         return t;
       },
       m::kKeineTeilstuecke},
      // Das Schwanzfenster reicht dann über das Dateiende; der Server antwortet kurz,
      // und die Frage nach dem Rest beantwortet er mit 416.
      {"Größe größer als die Datei",
       [&](const HttpAnfrage& a) {
         HttpAntwort t = teilstueck(z.bytes, a);
         // The first header of teilstueck is the Content-Range. With a size 10 bytes too large,
         // the tail window of 65578 bytes gets 65568, and the request for the remaining 10 starts
         // right at the real end of the file, hence the 416.
         if (a.range() == "bytes=0-0") t.koepfe[0].second = "bytes 0-0/" + std::to_string(z.groesse() + 10);
         return t;
       },
       "Der Ordovan antwortet mit Fehler 416."},
  };
  for (const auto& f : faelle) {
    SCOPED_TRACE(f.was);
    // Unlike in the test for reading, the behaviour applies from the first request on, since
    // opening itself has to fail.
    FehlerServer server(f.verhalten);
    const auto v = vl::linkOeffnen(linkAuf(server.adresse("/api/vl3d/p1.vl3d")), kurz());
    ASSERT_FALSE(v.has_value());
    meldungPasst(v.error(), f.meldung);
  }
}

TEST(OrdovanQuelle, NiemandLauscht) {
  int port;
  {
    // This server lives just long enough to be given a port. After the block nobody listens there
    // any more, so the client's attempt to connect is refused.
    FehlerServer weg([](const HttpAnfrage&) { return textAntwort(200, ""); });
    port = weg.port();
  }
  const auto v = vl::linkOeffnen(linkAuf("http://127.0.0.1:" + std::to_string(port) + "/api/vl3d/p1.vl3d"), kurz());
  ASSERT_FALSE(v.has_value());
  meldungPasst(v.error(), kOhneVerbindung);
}

// Ein Video läuft: das erste Stück kommt, dann läuft der Link ab.
TEST(OrdovanQuelle, AbgelaufenMittenImLesen) {
  const ZipDatei& z = standard();
  // The counter is atomic because the server's threads run the behaviour. It is declared before
  // the server, so it is destroyed after it and stays valid as long as requests can arrive.
  std::atomic<int> anfragen{0};
  FehlerServer server(ordentlich(z.bytes));
  const auto v = vl::linkOeffnen(linkAuf(server.adresse("/api/vl3d/p1.vl3d")), kurz());
  ASSERT_TRUE(v.has_value()) << v.error();
  server.verhalten([&](const HttpAnfrage& a) {
    if (anfragen++ == 0) return teilstueck(z.bytes, a, MiB);
    return textAntwort(403, "");
  });
  server.vergessen();
  const auto r = (*v)->quelle->lesen(z.daten[2], 4 * MiB);
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error(), m::kLinkAbgelaufen);
  // The second range starts 1 MiB later, which proves that the first piece had been accepted.
  // lesen still returns just the error; for a caller that needs the bytes before it there is the
  // stream.
  EXPECT_EQ(server.ranges(), (std::vector<std::string>{bereich(z.daten[2], z.daten[2] + 4 * MiB - 1),
                                                       bereich(z.daten[2] + MiB, z.daten[2] + 4 * MiB - 1)}));
}

// Eine Weiterleitung unter /api/vl3d/ desselben Servers wird gefolgt, bei jeder Anfrage aufs Neue
// und mit demselben Bereich; ihr Inhalt wird gelesen und verworfen, die Verbindung bleibt.
TEST(OrdovanQuelle, WeiterleitungWirdGefolgt) {
  const ZipDatei& z = standard();
  FehlerServer server([&](const HttpAnfrage& a) {
    if (a.pfad == "/api/vl3d/alt.vl3d") {
      HttpAntwort w = textAntwort(302, "<a href=\"speicher/neu.vl3d\">weiter</a>");
      // The target is relative and is resolved against the directory of the requested path, so
      // /api/vl3d/alt.vl3d leads to /api/vl3d/speicher/neu.vl3d.
      w.koepfe.emplace_back("Location", "speicher/neu.vl3d");
      return w;
    }
    return teilstueck(z.bytes, a);
  });
  const auto v = vl::linkOeffnen(linkAuf(server.adresse("/api/vl3d/alt.vl3d")), kurz());
  ASSERT_TRUE(v.has_value()) << v.error();
  const auto anfragen = server.anfragen();
  // Three requests for opening, each sent twice: once to the old path and once to the target.
  ASSERT_EQ(anfragen.size(), 6u);
  for (std::size_t i = 0; i < anfragen.size(); ++i) {
    // Even indexes are the requests to the old path, odd ones those after the redirect. i / 2
    // gives the step both belong to: 2 and 3 are the tail window.
    EXPECT_EQ(anfragen[i].pfad, i % 2 == 0 ? "/api/vl3d/alt.vl3d" : "/api/vl3d/speicher/neu.vl3d");
    EXPECT_EQ(anfragen[i].range(), oeffnenAnfragen(z)[i / 2]);  // der Bereich geht mit
  }
  const auto bytes = (*v)->quelle->stromOeffnen(z.daten[2], 1000);
  std::vector<std::uint8_t> gelesen(1000);
  std::size_t da = 0;
  // A stream may deliver fewer bytes than asked for, so the loop collects until 1000 are there. A
  // zero would mean the end came too early, and without the check for it the loop would not
  // finish.
  while (da < gelesen.size()) {
    const auto n = bytes->lesen(gelesen.data() + da, gelesen.size() - da);
    ASSERT_TRUE(n.has_value()) << n.error();
    ASSERT_GT(*n, 0u);
    da += *n;
  }
  EXPECT_TRUE(std::equal(gelesen.begin(), gelesen.end(), z.bytes.begin() + static_cast<std::ptrdiff_t>(z.daten[2])));
  // The six requests from opening plus two for the stream, which has to follow the redirect again.
  EXPECT_EQ(server.anfragen().size(), 8u);
  EXPECT_EQ(server.verbindungen(), 1);
}

// Eine Weiterleitung zu einem anderen Port wird nicht gefolgt, weder beim Lesen noch im Strom; eine
// ohne Ziel ist kein Teilstück; eine ohne Ende gibt nach 50 Weiterleitungen auf.
TEST(OrdovanQuelle, WeiterleitungAbgelehntOhneZielOhneEnde) {
  const ZipDatei& z = standard();
  // The second server offers the same file under the same path and would answer correctly. That
  // leaves the different port as the reason for the refusal, and its request list shows whether it
  // was contacted.
  FehlerServer anderer(ordentlich(z.bytes));
  FehlerServer server(ordentlich(z.bytes));
  const auto v = vl::linkOeffnen(linkAuf(server.adresse("/api/vl3d/p1.vl3d")), kurz());
  ASSERT_TRUE(v.has_value()) << v.error();
  server.verhalten([&](const HttpAnfrage&) {
    HttpAntwort w = textAntwort(307, "");
    w.koepfe.emplace_back("Location", anderer.adresse("/api/vl3d/p1.vl3d"));
    return w;
  });
  const auto gelesen = (*v)->quelle->lesen(0, 10);
  ASSERT_FALSE(gelesen.has_value());
  EXPECT_EQ(gelesen.error(), m::kFremdeWeiterleitung);
  std::uint8_t puffer[10];
  const auto strom = (*v)->quelle->stromOeffnen(0, 10);
  // Opening the stream reports nothing yet; the refusal shows up at the first read.
  const auto imStrom = strom->lesen(puffer, sizeof puffer);
  ASSERT_FALSE(imStrom.has_value());
  EXPECT_EQ(imStrom.error(), m::kFremdeWeiterleitung);
  EXPECT_TRUE(anderer.anfragen().empty());
  server.verhalten([&](const HttpAnfrage&) { return textAntwort(302, "ohne Location"); });
  EXPECT_EQ((*v)->quelle->lesen(0, 10).error(), m::kKeineTeilstuecke);
  server.verhalten([&](const HttpAnfrage& a) {
    HttpAntwort w = textAntwort(302, "");
    // The path grows by an x with each answer but stays below /api/vl3d/ on the same server. Every
    // target is therefore permitted, and just the number of redirects ends the chain.
    w.koepfe.emplace_back("Location", a.pfad + "x");  // ohne Ende
    return w;
  });
  server.vergessen();
  meldungPasst((*v)->quelle->lesen(0, 10).error(), kOhneVerbindung);
  // The first request plus the 50 redirects that were followed.
  EXPECT_EQ(server.anfragen().size(), 51u);
}

// Ein beschädigter lokaler Kopf stört nur die Anfragen für seinen Eintrag, und jede aufs Neue.
TEST(OrdovanQuelle, BeschaedigterLokalerKopfErstBeiNutzung) {
  ZipDatei z = projekt();
  // Overwrites the first four bytes of the local header of z.txt, where its signature stands. The
  // central directory stays intact, so opening still succeeds with its usual three requests.
  setze32(z.bytes, z.kopf[3], 0x12345678);
  FehlerServer server(ordentlich(z.bytes));
  const auto v = vl::linkOeffnen(linkAuf(server.adresse("/api/vl3d/p1.vl3d")), kurz());
  ASSERT_TRUE(v.has_value()) << v.error();
  EXPECT_EQ(server.ranges().size(), 3u);
  const vl::Eintrag& kaputt = *(*v)->suche("z.txt");
  // The second round shows that a failure is not remembered: the header is requested again,
  // whereas a data offset once found costs no further request.
  for (int i = 0; i < 2; ++i) {
    server.vergessen();
    const auto o = vl::datenOffset(**v, kaputt);
    ASSERT_FALSE(o.has_value());
    EXPECT_EQ(o.error(), "Eintrag beschädigt: z.txt");
    EXPECT_EQ(server.ranges(), std::vector<std::string>{bereich(z.kopf[3], z.kopf[3] + 29)});
  }
  EXPECT_EQ(vl::datenOffset(**v, *(*v)->suche("project.json")), z.daten[1]);
}

// Viele Anfrage-Threads auf einer Quelle: jede Antwort stimmt, und die Griffe mit
// ihren Verbindungen werden weiterverwendet statt je Anfrage neu aufgebaut.
TEST(OrdovanQuelle, VieleThreadsTeilenDenKlienten) {
  const ZipDatei& z = standard();
  FehlerServer server(ordentlich(z.bytes));
  const auto v = vl::linkOeffnen(linkAuf(server.adresse("/api/vl3d/p1.vl3d")), kurz());
  ASSERT_TRUE(v.has_value()) << v.error();
  constexpr int kThreads = 8, kJe = 25;
  // The threads just count, and the checks follow after the join. Thus a failure is reported once
  // with its total instead of from several threads at the same time.
  std::atomic<int> falsch{0}, gelesen{0};
  std::vector<std::thread> faeden;
  for (int t = 0; t < kThreads; ++t) {
    faeden.emplace_back([&, t] {
      // The thread number as seed gives each thread its own sequence, which is the same in every
      // run.
      std::mt19937_64 zufall(static_cast<unsigned>(t));
      for (int i = 0; i < kJe; ++i) {
        const std::uint64_t laenge = 1 + zufall() % (256 * 1024);
        // Lengths run from 1 to 262144 bytes. The remainder keeps start + laenge below the file
        // size, so no read reaches past the end, and the divisor cannot be zero with a file of
        // more than 40 MiB.
        const std::uint64_t start = zufall() % (z.groesse() - laenge);
        const auto r = (*v)->quelle->lesen(start, laenge);
        if (!r || !std::equal(r->begin(), r->end(), z.bytes.begin() + static_cast<std::ptrdiff_t>(start))) ++falsch;
        ++gelesen;
      }
    });
  }
  for (auto& f : faeden) f.join();
  EXPECT_EQ(gelesen.load(), kThreads * kJe);
  EXPECT_EQ(falsch.load(), 0);
  // At most eight reads run at once, so eight connections suffice for 200 reads, including the one
  // left over from opening.
  EXPECT_LE(server.verbindungen(), kThreads);
}

// Der Lesedienst mit einem Link als Startargument: Index, Eintrag mit Bereich,
// Offset im Index erst nach der ersten Nutzung der Datenoffset.
TEST(OrdovanQuelle, LesedienstMitLink) {
  const ZipDatei& z = standard();
  FehlerServer server(ordentlich(z.bytes));
  const std::string link = linkAuf(server.adresse("/api/vl3d/p1.vl3d"), "Lindenweg");
  // The opener is passed in as a function, so the service opens the link with the short limits of
  // this test.
  vl::Projektplatz platz([](const std::string& k) { return vl::linkOeffnen(k, kurz()); });
  const vl::Lesedienst dienst(platz, {"-x", link});
  const auto index = [&] {
    const auto a = dienst.beantworten({"GET", "/index", {}});
    EXPECT_EQ(a.status, 200);
    return nlohmann::json::parse(a.inhalt.begin(), a.inhalt.end());
  };
  auto i = index();
  EXPECT_EQ(i["kennung"], link);
  EXPECT_EQ(i["name"], "Lindenweg");
  EXPECT_EQ(i["groesse"], z.groesse());
  // Before the first use the index shows the offset of the local header. The data offset is not
  // known yet, since opening does not read local headers.
  EXPECT_EQ(i["eintraege"]["video/L1.mp4"]["offset"], z.kopf[2]);
  EXPECT_EQ(i["eintraege"]["video/L1.mp4"]["groesse"], 40 * MiB);

  const auto a = dienst.beantworten({"GET", "/e/video%2FL1.mp4", {{"Range", "bytes=5-"}}});
  ASSERT_EQ(a.status, 206);
  // An open range is cut to 4 MiB: from 5 that reaches 5 + 4194304 - 1 = 4194308. The number after
  // the slash remains the full size of the entry.
  EXPECT_EQ(*a.kopf("Content-Range"), "bytes 5-4194308/" + std::to_string(40 * MiB));
  ASSERT_EQ(a.inhalt.size(), 4 * MiB);
  EXPECT_TRUE(std::equal(a.inhalt.begin(), a.inhalt.end(), z.bytes.begin() + static_cast<std::ptrdiff_t>(z.daten[2] + 5)));
  EXPECT_EQ(index()["eintraege"]["video/L1.mp4"]["offset"], z.daten[2]);

  // Die Prüfsumme eines Blocks über den Link gleicht der über dieselben Bytes im Speicher.
  const auto summe = dienst.beantworten({"GET", "/sha256/video%2FL1.mp4", {{"Range", "bytes=8388608-16777215"}}});
  ASSERT_EQ(summe.status, 200);
  // The requested range 8388608 to 16777215 is the second block of 8 MiB, so the comparison reads
  // the same 8 MiB from 8 MiB behind the start of the video.
  const auto erwartet = vl::sha256Hex({std::make_shared<vl::SpeicherQuelle>(z.bytes), z.daten[2] + 8 * MiB, 8 * MiB});
  ASSERT_TRUE(erwartet);
  EXPECT_EQ(std::string(summe.inhalt.begin(), summe.inhalt.end()), *erwartet);

  // Läuft der Link ab, meldet jede Eintragsanfrage das; geöffnet wird nicht noch einmal.
  server.verhalten([](const HttpAnfrage&) { return textAntwort(403, ""); });
  server.vergessen();
  for (const char* pfad : {"/e/video%2FL1.mp4", "/sha256/video%2FL1.mp4"}) {
    const auto b = dienst.beantworten({"GET", pfad, {{"Range", "bytes=0-99"}}});
    EXPECT_EQ(b.status, 500) << pfad;
    EXPECT_EQ(nlohmann::json::parse(b.inhalt.begin(), b.inhalt.end())["fehler"], m::kLinkAbgelaufen) << pfad;
  }
  // One request per path: the data offset is already known, so neither reads the local header
  // again, and the 403 is not followed by a retry.
  EXPECT_EQ(server.anfragen().size(), 2u);
}

}  // namespace

namespace {

// Liest einen Strom in Stücken ungerader Größe bis zum Ende oder zur ersten Meldung.
std::pair<Bytes, std::optional<std::string>> stromLesen(vl::Strom& s) {
  // The piece size of 100003 does not divide 1 MiB, so the reads do not line up with the borders
  // between the server's answers.
  Bytes alles, stueck(100003);
  while (true) {
    auto n = s.lesen(stueck.data(), stueck.size());
    // The bytes collected so far are returned together with the message, so the caller can check
    // how much arrived before the error.
    if (!n) return {alles, n.error()};
    if (*n == 0) return {alles, std::nullopt};
    alles.insert(alles.end(), stueck.begin(), stueck.begin() + static_cast<std::ptrdiff_t>(*n));
  }
}

// Als Strom dieselben Anfragen wie beim Lesen am Stück: eine für den ganzen Bereich, bei kurzen
// Antworten je eine für den Rest; ein Fehler kommt erst nach den Bytes, die davor ankamen.
TEST(OrdovanStrom, AnfragenBytesUndFehlerWieBeimLesen) {
  const ZipDatei& z = standard();
  const std::uint64_t start = z.daten[2] + 12345, laenge = 8 * MiB;
  // Inside this test the local type hides the Fall from the error tables above. erwartet is the
  // number of bytes that must arrive before the end or the error.
  struct Fall {
    const char* was;
    std::uint64_t hoechstens;  // je Antwort
    int anfragenBis403;        // so viele Anfragen gelingen, dann 403 (-1: nie)
    std::uint64_t erwartet;
    std::optional<std::string> meldung;
  };
  const Fall faelle[] = {
      {"eine Anfrage", UINT64_MAX, -1, laenge, std::nullopt},
      {"kurze Antworten", MiB, -1, laenge, std::nullopt},
      {"abgelaufen nach drei Antworten", MiB, 3, 3 * MiB, std::string(m::kLinkAbgelaufen)},
      {"abgelaufen sofort", UINT64_MAX, 0, 0, std::string(m::kLinkAbgelaufen)},
  };
  for (const auto& f : faelle) {
    SCOPED_TRACE(f.was);
    FehlerServer server(ordentlich(z.bytes));
    const auto v = vl::linkOeffnen(linkAuf(server.adresse("/api/vl3d/p1.vl3d")), kurz());
    ASSERT_TRUE(v.has_value()) << v.error();
    std::atomic<int> anfragen{0};
    server.verhalten([&](const HttpAnfrage& a) {
      // With a limit of 3 the counter reads 0, 1 and 2 for the requests that succeed, and the
      // fourth gets the 403. With -1 the first condition is false and the counter stays untouched.
      if (f.anfragenBis403 >= 0 && anfragen++ >= f.anfragenBis403) return textAntwort(403, "");
      return teilstueck(z.bytes, a, f.hoechstens);
    });
    server.vergessen();
    auto strom = (*v)->quelle->stromOeffnen(start, laenge);
    const auto [bytes, meldung] = stromLesen(*strom);
    EXPECT_EQ(meldung, f.meldung);
    ASSERT_EQ(bytes.size(), f.erwartet);
    EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), z.bytes.begin() + static_cast<std::ptrdiff_t>(start)));
    std::vector<std::string> erwartet;
    // The minimum turns the unlimited case into one step of the full 8 MiB, so the division in the
    // next line gives 1 and not 0.
    const std::uint64_t schritt = std::min(f.hoechstens, laenge);
    // A refused request is recorded too, hence the + 1. The four rows give 1, 8, 4 and 1 requests.
    const std::uint64_t anzahl = f.anfragenBis403 >= 0 ? f.anfragenBis403 + 1 : laenge / schritt;
    for (std::uint64_t k = 0; k < anzahl; ++k) erwartet.push_back(bereich(start + k * schritt, start + laenge - 1));
    EXPECT_EQ(server.ranges(), erwartet);
  }
}

// Der Strom nimmt nur so viel an, wie gelesen wird: wer nach dem ersten Byte aufhört, lässt den
// Server auf dem Rest sitzen (sein Senden scheitert beim Schließen), und der Klient bleibt nutzbar.
TEST(OrdovanStrom, HaeltNurEinenKleinenVorrat) {
  const ZipDatei& z = standard();
  FehlerServer server(ordentlich(z.bytes));
  const auto v = vl::linkOeffnen(linkAuf(server.adresse("/api/vl3d/p1.vl3d")), kurz());
  ASSERT_TRUE(v.has_value()) << v.error();
  const std::uint64_t start = z.daten[2];
  {
    auto strom = (*v)->quelle->stromOeffnen(start, 32 * MiB);
    std::uint8_t b = 0;
    ASSERT_EQ(strom->lesen(&b, 1), 1u);
    EXPECT_EQ(b, z.bytes[start]);
    // The pause gives the server time to fill the system's buffers. Its sending then has to wait
    // but has not failed, because the connection is still open, so the count of 0 below holds.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(server.abgewiesen(), 0);
  }
  EXPECT_TRUE(bisWahr([&] { return server.abgewiesen() >= 1; }));
  // Ends the test with an ordinary read through the same source, after a stream was dropped with
  // most of its 32 MiB unread.
  const auto danach = (*v)->quelle->lesen(start + 5, 1000);
  ASSERT_TRUE(danach.has_value()) << danach.error();
  EXPECT_TRUE(std::equal(danach->begin(), danach->end(), z.bytes.begin() + static_cast<std::ptrdiff_t>(start + 5)));
}

}  // namespace
