// vl-serve mit curl: Status, Köpfe und Bytes über echtes HTTP.
#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <functional>
#include <new>
#include <regex>

#include "http_dienst.hpp"
#include "prozess.hpp"
#include "speicher_zip.hpp"

namespace vl {
namespace {

namespace fs = std::filesystem;
using test::ausfuehren;

struct HttpAntwort {
  int status = 0;
  std::vector<std::pair<std::string, std::string>> koepfe;  // ohne Transportköpfe
  std::string inhalt;
  // Names compare without regard to case and the first match wins. A missing header and an empty
  // one both give "", so a check against "" means "absent or empty".
  std::string kopf(const std::string& name) const {
    for (const auto& [n, w] : koepfe)
      if (strcasecmp(n.c_str(), name.c_str()) == 0) return w;
    return "";
  }
};

// Zerlegt die Ausgabe von `curl -i`.
HttpAntwort zerlegen(const std::string& roh) {
  HttpAntwort a;
  // The first blank line ends the head. Later ones belong to the body, so binary content may
  // contain the same four bytes.
  const auto trenner = roh.find("\r\n\r\n");
  std::istringstream kopfteil(roh.substr(0, trenner));
  a.inhalt = trenner == std::string::npos ? "" : roh.substr(trenner + 4);
  std::string zeile;
  std::getline(kopfteil, zeile);
  // In "HTTP/1.1 200 OK" the version and the space take 9 characters, so the code sits at 9 to 11.
  // Empty output makes substr throw, which is why most callers check curl's exit code first.
  a.status = std::stoi(zeile.substr(9, 3));
  while (std::getline(kopfteil, zeile)) {
    // getline splits at the line feed and leaves the carriage return. The last header has none,
    // because the cut above fell just before it.
    if (!zeile.empty() && zeile.back() == '\r') zeile.pop_back();
    const auto doppelpunkt = zeile.find(": ");
    const std::string name = zeile.substr(0, doppelpunkt);
    // These depend on time or connection. The others stay in the order received, since tests
    // compare the whole list.
    if (name == "Date" || name == "Connection" || name == "Keep-Alive") continue;
    a.koepfe.emplace_back(name, zeile.substr(doppelpunkt + 2));
  }
  return a;
}

// Packing and starting the server happen once for the suite. All its tests share the same archive,
// process and key, so none may change them.
class VlServeTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    tmp_ = new test::TempOrdner;
    const fs::path ordner = tmp_->pfad() / "projekt";
    test::schreibe(ordner / "project.json", R"({"leitungen":[{"id":"L","achse":[[0,0,0],[1,0,0]]}]})");
    test::schreibe(ordner / "a.txt", "0123456789");
    test::schreibe(ordner / "vier.bin", "WXYZ");
    test::schreibe(ordner / "leer.json", "");
    test::schreibe(ordner / "foto" / "Bild 1.JPG", "bild");
    // Kept in memory after writing, so that served ranges can be compared byte for byte. 70 MiB is
    // above the 32 MiB that one answer carries at most in the range test.
    gross_ = new Bytes(test::muster(70 * 1048576, 3));
    test::schreibe(ordner / "video" / "L.MP4", std::string_view(reinterpret_cast<const char*>(gross_->data()), gross_->size()));
    const auto pack = ausfuehren(std::string(VL3D_PACK) + " '" + ordner.string() + "' '" + (tmp_->pfad() / "p.vl3d").string() + "'");
    // On failure this leaves the function before the server starts. dienst_ then stays null, which
    // the delete in TearDownTestSuite accepts.
    ASSERT_EQ(pack.exitCode, 0) << pack.err;
    // Port 0 lets the system pick a free port. Tests learn the real address only from the first
    // line the server prints.
    dienst_ = new test::Dienst({VL_SERVE, "--port", "0", (tmp_->pfad() / "p.vl3d").string()});
  }
  static void TearDownTestSuite() {
    // The server goes first, because the archive it serves lies in the folder that tmp_ owns.
    delete dienst_;
    delete gross_;
    delete tmp_;
  }

  // Takes a path with a leading slash. The printed address already ends in one, so substr(1)
  // avoids a double slash. The quotes keep the shell away from characters such as "?". EXPECT is
  // used because ASSERT cannot stand in a function that returns a value.
  static HttpAntwort curl(const std::string& optionen, const std::string& pfad) {
    const auto lauf = ausfuehren("curl -s -i " + optionen + " '" + dienst_->ersteZeile() + pfad.substr(1) + "'");
    EXPECT_EQ(lauf.exitCode, 0) << lauf.err;
    return zerlegen(lauf.aus);
  }

  static test::TempOrdner* tmp_;
  static Bytes* gross_;
  static test::Dienst* dienst_;
};
test::TempOrdner* VlServeTest::tmp_ = nullptr;
Bytes* VlServeTest::gross_ = nullptr;
test::Dienst* VlServeTest::dienst_ = nullptr;

// Seite und Lesedienst haben dieselbe Herkunft: keine Freigabe für andere.
const std::vector<std::pair<std::string, std::string>> kBasis = {{"Cache-Control", "no-store"}};

TEST_F(VlServeTest, MeldetAdresseAufLoopbackMitSchluessel) {
  EXPECT_TRUE(std::regex_match(dienst_->ersteZeile(), std::regex(R"(http://127\.0\.0\.1:[0-9]+/[0-9a-f]{32}/)")))
      << dienst_->ersteZeile();
}

// Seite und Lesedienst gibt es nur unter dem Schlüssel und mit dem genauen Host; der Schlüssel ist
// bei jedem Start ein anderer.
TEST_F(VlServeTest, NurMitSchluesselUndHost) {
  const std::string basis = dienst_->ersteZeile();
  const std::string herkunft = basis.substr(0, basis.size() - 34);
  const std::string port = herkunft.substr(herkunft.rfind(':') + 1);
  const std::string schluessel = basis.substr(basis.size() - 33, 32);
  std::string anderer = schluessel;
  // Changes exactly one digit and keeps it hexadecimal, so the key is wrong only in value, not in
  // form.
  anderer[0] = anderer[0] == '0' ? '1' : '0';
  const std::string unbekannt = R"({"fehler":"Unbekannte Adresse"})";
  // Full addresses instead of curl(), because several cases leave out or alter the key. A Host
  // option changes only the header; the connection still goes to 127.0.0.1. A wrong host, even one
  // lacking just the port, gets the same answer as a wrong key.
  const std::tuple<std::string, std::string, int, std::string> faelle[] = {
      {"", basis + "vl/e/a.txt", 200, "0123456789"},
      {"-H 'Host: localhost:" + port + "'", basis + "vl/e/a.txt", 404, unbekannt},
      {"-H 'Host: boese.example:" + port + "'", basis + "vl/index", 404, unbekannt},
      {"-H 'Host: 127.0.0.1'", basis, 404, unbekannt},
      {"", herkunft + "/vl/e/a.txt", 404, unbekannt},
      {"", herkunft + "/vl/index", 404, unbekannt},
      {"", herkunft + "/", 404, unbekannt},
      {"", herkunft + "/index.html", 404, unbekannt},
      {"", herkunft + "/" + anderer + "/vl/index", 404, unbekannt},
      {"", herkunft + "/" + schluessel, 404, unbekannt},
      {"", herkunft + "/" + schluessel + "x/vl/index", 404, unbekannt},
      {"-H 'Origin: http://boese.example'", basis + "vl/e/a.txt", 200, "0123456789"},
      {"-X OPTIONS -H 'Origin: http://boese.example' -H 'Access-Control-Request-Method: GET'", basis + "vl/index", 204, ""},
  };
  for (const auto& [optionen, adresse, status, inhalt] : faelle) {
    SCOPED_TRACE(optionen + " " + adresse);
    const auto lauf = ausfuehren("curl -s -i " + optionen + " '" + adresse + "'");
    ASSERT_EQ(lauf.exitCode, 0) << lauf.err;
    const HttpAntwort a = zerlegen(lauf.aus);
    EXPECT_EQ(a.status, status);
    EXPECT_EQ(a.inhalt, inhalt);
    // Keine Freigabe: eine fremde Seite bekommt nichts zu lesen.
    EXPECT_EQ(a.kopf("Access-Control-Allow-Origin"), "");
  }
  // Die Seite selbst liegt unter dem Schlüssel.
  const HttpAntwort seite = zerlegen(ausfuehren("curl -s -i '" + basis + "'").aus);
  EXPECT_EQ(seite.status, 200);
  EXPECT_NE(seite.inhalt.find("<html"), std::string::npos);

  test::Dienst zweiter({VL_SERVE, "--port", "0", (tmp_->pfad() / "p.vl3d").string()});
  // Compares only the last 33 characters, key plus slash. The whole addresses would differ by port
  // alone and prove nothing.
  EXPECT_NE(zweiter.ersteZeile().substr(zweiter.ersteZeile().size() - 33), basis.substr(basis.size() - 33));
}

// Wie die App nimmt vl-serve eine Datei auch als file://-URI, prozentkodiert wie vom Desktop.
TEST(VlServe, NimmtDateiUri) {
  test::TempOrdner tmp;
  const fs::path ordner = tmp.pfad() / "projekt";
  test::schreibe(ordner / "project.json", R"({"leitungen":[{"id":"L","achse":[[0,0,0],[1,0,0]]}]})");
  // The space and the umlaut force percent-encoding: %20 and, in UTF-8, %C3%A4.
  const fs::path datei = tmp.pfad() / "Haltung 12 ä.vl3d";
  ASSERT_EQ(ausfuehren(std::string(VL3D_PACK) + " '" + ordner.string() + "' '" + datei.string() + "'").exitCode, 0);
  std::string uri = "file://";
  // Must be unsigned: a negative char would give a negative index into hex and is not allowed for
  // isalnum. Byte 0xC3 gives hex[12] and hex[3], so "%C3".
  for (const unsigned char c : datei.string()) {
    static const char* hex = "0123456789ABCDEF";
    if (std::isalnum(c) || c == '/' || c == '.' || c == '-' || c == '_') uri += static_cast<char>(c);
    else uri += std::string("%") + hex[c >> 4] + hex[c & 15];
  }
  const std::pair<std::string, std::string> faelle[] = {{"leerer Host", uri}, {"localhost", "file://localhost" + uri.substr(7)}};
  for (const auto& [was, argument] : faelle) {
    SCOPED_TRACE(was);
    test::Dienst dienst({VL_SERVE, "--port", "0", argument});
    const HttpAntwort a = zerlegen(ausfuehren("curl -s -i '" + dienst.ersteZeile() + "vl/index'").aus);
    EXPECT_EQ(a.status, 200) << a.inhalt;
    // The index must show the decoded path, not the URI that was passed in.
    EXPECT_NE(a.inhalt.find(R"("kennung":")" + datei.string() + R"(")"), std::string::npos) << a.inhalt;
    EXPECT_NE(a.inhalt.find(R"("name":"Haltung 12 ä.vl3d")"), std::string::npos) << a.inhalt;
  }
}

// laenge chooses the check: above 0 the body is compared with gross_ from ab on, at 0 with inhalt.
// An empty contentRange means the header must be absent.
struct Fall {
  std::string optionen, pfad;
  int status;
  std::string contentType, contentRange, contentLength;
  std::size_t ab, laenge;  // erwarteter Ausschnitt von L.MP4 (nur dort geprüft)
  std::string inhalt;      // erwarteter Inhalt bei kleinen Einträgen
};

TEST_F(VlServeTest, BereicheWieVorgesehen) {
  const std::string G = std::to_string(70 * 1048576);
  // An open range on the large entry yields 4 MiB: from 5 it ends at 5 + 4194304 - 1 = 4194308.
  // One with an explicit end is capped at 32 MiB, so its last byte is 33554431. A suffix longer
  // than the entry gives all of it, and of several ranges only the first is served. HEAD reports
  // the length GET would have, with an empty body.
  const Fall faelle[] = {
      {"-r 0-0", "/vl/e/a.txt", 206, "application/octet-stream", "bytes 0-0/10", "1", 0, 0, "0"},
      {"", "/vl/e/a.txt", 200, "application/octet-stream", "", "10", 0, 0, "0123456789"},
      {"-r 3-", "/vl/e/a.txt", 206, "application/octet-stream", "bytes 3-9/10", "7", 0, 0, "3456789"},
      {"-r -10", "/vl/e/vier.bin", 206, "application/octet-stream", "bytes 0-3/4", "4", 0, 0, "WXYZ"},
      {"-r 0-1,5-6", "/vl/e/a.txt", 206, "application/octet-stream", "bytes 0-1/10", "2", 0, 0, "01"},
      {"-r 5-", "/vl/e/video%2FL.MP4", 206, "video/mp4", "bytes 5-4194308/" + G, "4194304", 5, 4194304, ""},
      {"-r 0-99999999", "/vl/e/video%2FL.MP4", 206, "video/mp4", "bytes 0-33554431/" + G, "33554432", 0, 33554432, ""},
      {"-r -100", "/vl/e/video%2FL.MP4", 206, "video/mp4",
       "bytes " + std::to_string(70 * 1048576 - 100) + "-" + std::to_string(70 * 1048576 - 1) + "/" + G, "100",
       70 * 1048576 - 100, 100, ""},
      {"", "/vl/e/foto%2FBild%201.JPG", 200, "image/jpeg", "", "4", 0, 0, "bild"},
      {"", "/vl/e/leer.json", 200, "application/json", "", "0", 0, 0, ""},
      {"-I", "/vl/e/a.txt", 200, "application/octet-stream", "", "10", 0, 0, ""},
      {"-I -r 2-", "/vl/e/video%2FL.MP4", 206, "video/mp4", "bytes 2-4194305/" + G, "4194304", 0, 0, ""},
  };
  for (const auto& f : faelle) {
    SCOPED_TRACE(f.optionen + " " + f.pfad);
    const HttpAntwort a = curl(f.optionen, f.pfad);
    EXPECT_EQ(a.status, f.status);
    auto erwartet = kBasis;
    erwartet.emplace_back("Content-Type", f.contentType);
    erwartet.emplace_back("Accept-Ranges", "bytes");
    if (!f.contentRange.empty()) erwartet.emplace_back("Content-Range", f.contentRange);
    erwartet.emplace_back("Content-Length", f.contentLength);
    auto gesehen = a.koepfe;  // Content-Length setzt der HTTP-Server ans Ende
    // Moves Content-Length to the end and keeps the order of the rest, so the comparison also
    // catches extra or missing headers.
    std::stable_partition(gesehen.begin(), gesehen.end(), [](const auto& k) { return k.first != "Content-Length"; });
    EXPECT_EQ(gesehen, erwartet);
    if (f.laenge > 0) {
      // Has to stop here on a mismatch, otherwise memcmp could read past the shorter body.
      ASSERT_EQ(a.inhalt.size(), f.laenge);
      EXPECT_TRUE(std::memcmp(a.inhalt.data(), gross_->data() + f.ab, f.laenge) == 0);
    } else {
      EXPECT_EQ(a.inhalt, f.inhalt);
    }
  }
}

TEST_F(VlServeTest, UnerfuellbarFehlendUnbekannt) {
  // The entry has 10 bytes, so the last valid position is 9. The cases are a reversed range, a
  // start just past the end and a suffix of zero bytes.
  for (const std::string r : {"10-5", "10-", "-0"}) {
    SCOPED_TRACE(r);
    const HttpAntwort a = curl("-r " + r, "/vl/e/a.txt");
    EXPECT_EQ(a.status, 416);
    EXPECT_EQ(a.kopf("Content-Range"), "bytes */10");
    EXPECT_EQ(a.inhalt, "");
  }
  const HttpAntwort einheit = curl("-H 'Range: items=0-1'", "/vl/e/a.txt");
  EXPECT_EQ(einheit.status, 416);
  // An empty entry has no byte 0, so even the smallest range cannot be met.
  EXPECT_EQ(curl("-r 0-0", "/vl/e/leer.json").status, 416);

  // Entry names are case-sensitive. The large entry is refused without a range, while small ones
  // come whole. OPTIONS gives 204 even for a missing entry, POST reads like GET, and the query
  // string is ignored.
  const std::tuple<std::string, std::string, int, std::string> faelle[] = {
      {"", "/vl/e/A.TXT", 404, R"({"fehler":"Fehlt in Projektdatei: A.TXT"})"},
      {"", "/vl/e/video%2FL.MP4", 400, R"({"fehler":"Großer Eintrag: bitte Byte-Bereich anfragen"})"},
      {"", "/vl/anders", 404, R"({"fehler":"Unbekannte Adresse"})"},
      {"-X OPTIONS", "/vl/e/A.TXT", 204, ""},
      {"-X POST -d x=1", "/vl/e/a.txt", 200, "0123456789"},
      {"", "/vl/e/a.txt?x=1", 200, "0123456789"},
  };
  for (const auto& [optionen, pfad, status, inhalt] : faelle) {
    SCOPED_TRACE(pfad);
    const HttpAntwort a = curl(optionen, pfad);
    EXPECT_EQ(a.status, status);
    EXPECT_EQ(a.inhalt, inhalt);
    EXPECT_EQ(a.kopf("Access-Control-Allow-Origin"), "");
  }
}

TEST_F(VlServeTest, IndexDokument) {
  const HttpAntwort a = curl("", "/vl/index");
  EXPECT_EQ(a.status, 200);
  EXPECT_EQ(a.kopf("Content-Type"), "application/json");
  EXPECT_NE(a.inhalt.find(R"("name":"p.vl3d")"), std::string::npos) << a.inhalt;
  // 73400320 is 70 * 1048576. The search text stops before the offset value, which depends on how
  // the archive was packed.
  EXPECT_NE(a.inhalt.find(R"("video/L.MP4":{"groesse":73400320,"offset":)"), std::string::npos) << a.inhalt;
}

TEST(VlServe, KaputteDateiMeldetSichBeiJederAdresse) {
  test::TempOrdner tmp;
  test::schreibe(tmp.pfad() / "kaputt.vl3d", std::string(100, 'x'));
  // The server starts and prints its address despite the unreadable file; the error only shows in
  // the answers.
  test::Dienst dienst({VL_SERVE, (tmp.pfad() / "kaputt.vl3d").string()});
  for (const char* pfad : {"vl/index", "vl/e/a.txt"}) {
    const auto lauf = ausfuehren("curl -s -i '" + dienst.ersteZeile() + pfad + "'");
    const HttpAntwort a = zerlegen(lauf.aus);
    EXPECT_EQ(a.status, 500);
    // The delimiter x is needed because the text itself contains a closing parenthesis followed by
    // a quote, which would end a plain raw string.
    EXPECT_EQ(a.inhalt, R"x({"fehler":"Keine gültige Projektdatei (Inhaltsverzeichnis fehlt – Download unvollständig?)"})x");
  }
}

// Was ein Behandler nicht selbst fängt, kommt dennoch mit den Basisköpfen und einem
// Fehlerdokument an, gleich welcher Art die Ausnahme ist.
TEST(HttpDienst, AusnahmeDesBehandlers) {
  struct Fall {
    const char* was;
    std::function<void()> werfen;
    std::string inhalt;
  };
  // The number 7 has no what(), so its message ends without a detail.
  const Fall faelle[] = {
      {"runtime_error", [] { throw std::runtime_error("Platte weg"); }, R"({"fehler":"Interner Fehler: Platte weg"})"},
      {"bad_alloc", [] { throw std::bad_alloc(); }, R"({"fehler":"Interner Fehler: std::bad_alloc"})"},
      {"keine std::exception", [] { throw 7; }, R"({"fehler":"Interner Fehler"})"},
  };
  for (const auto& f : faelle) {
    SCOPED_TRACE(f.was);
    // Capturing f by reference works because the table outlives the server, which is destroyed at
    // the end of each pass. The return only satisfies the declared type, as werfen throws in every
    // case.
    auto dienst = HttpDienst::starten(0, [&f](const Anfrage&) -> Antwort {
      f.werfen();
      return {};
    });
    ASSERT_TRUE(dienst) << dienst.error();
    // --noproxy keeps a proxy set in the environment from taking the loopback request. The path
    // does not matter, since the handler throws for each one.
    const auto lauf = ausfuehren("curl -s -i --noproxy '*' 'http://127.0.0.1:" + std::to_string((*dienst)->port()) + "/index'");
    ASSERT_EQ(lauf.exitCode, 0) << lauf.err;
    const HttpAntwort a = zerlegen(lauf.aus);
    EXPECT_EQ(a.status, 500);
    auto erwartet = kBasis;
    erwartet.emplace_back("Content-Type", "application/json");
    // size() counts bytes, as Content-Length does.
    erwartet.emplace_back("Content-Length", std::to_string(f.inhalt.size()));
    EXPECT_EQ(a.koepfe, erwartet);
    EXPECT_EQ(a.inhalt, f.inhalt);
  }
}

}  // namespace
}  // namespace vl
