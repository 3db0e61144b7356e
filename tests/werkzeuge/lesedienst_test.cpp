// Lesedienst: Status, Köpfe in ihrer Reihenfolge und Inhalt für jede Art von Anfrage.
#include "lesedienst.hpp"

#include <gtest/gtest.h>
#include <sodium.h>

#include <atomic>
#include <future>
#include <nlohmann/json.hpp>
#include <thread>

#include "hexziffer.hpp"
#include "speicher_quelle.hpp"
#include "speicher_zip.hpp"

namespace vl {
namespace {

constexpr std::uint64_t MiB = 1048576;
using test::alsBytes;
using test::muster;

// Keine Freigabe für fremde Herkünfte: die gibt nur ein Transport dazu, der sie braucht.
const Kopfzeilen kBasis = {{"Cache-Control", "no-store"}};

// Puts the base headers in front of the given ones. The tests compare whole header lists, so a
// header in the wrong place fails just like a missing one.
Kopfzeilen mitBasis(Kopfzeilen weitere) {
  Kopfzeilen k = kBasis;
  k.insert(k.end(), weitere.begin(), weitere.end());
  return k;
}

std::string text(const Bytes& b) { return std::string(b.begin(), b.end()); }

// Liest wie SpeicherQuelle, scheitert aber bei Zugriffen, die in [von, bis) beginnen.
class LoechrigeQuelle final : public Quelle {
 public:
  LoechrigeQuelle(Bytes d, std::uint64_t von, std::uint64_t bis) : innen_(std::move(d)), von_(von), bis_(bis) {}
  Ergebnis<Bytes> lesen(std::uint64_t o, std::uint64_t n) const override {
    // The start of the read decides: with [170, 171) a read at 170 fails, while one that starts at
    // 135 and runs across 170 goes through. With von == bis the interval is empty and no read
    // fails.
    if (n > 0 && o >= von_ && o < bis_) return fehler("Lesefehler: Input/output error");
    return innen_.lesen(o, n);
  }
  std::uint64_t groesse() const { return innen_.groesse(); }

 private:
  SpeicherQuelle innen_;
  std::uint64_t von_, bis_;
};

// Each test gets a fresh fixture, hence its own platz_ and dienst_ with nothing opened yet; the
// container behind them is shared by the whole suite and must not be changed by a test.
class LesedienstTest : public ::testing::Test {
 protected:
  // Runs once before the first test of the suite, because the patterns add up to more than 228
  // MiB. Three sizes sit at the limits checked below: 64 MiB is still sent whole, one byte more is
  // refused, and 100 MiB is large enough for ranges to be cut.
  static void SetUpTestSuite() {
    container_ = new Bytes(test::speicherZip({
        {"a.txt", alsBytes("0123456789")},
        {"vier.bin", alsBytes("WXYZ")},
        {"leer.json", {}},
        {"Video.MP4", muster(1000, 1)},
        {"bericht.pdf", muster(500, 2)},
        {"groß/bild.jpg", muster(300, 3)},
        {"gross.bin", muster(100 * MiB, 4)},
        {"grenze.bin", muster(64 * MiB, 5)},
        {"ueber.bin", muster(64 * MiB + 1, 6)},
    }));
  }
  // The suite owns the container through a raw pointer, so it is freed here, after the last test.
  // Any call of oeffnen has to happen before that, since it dereferences the pointer.
  static void TearDownTestSuite() { delete container_; }

  // The requested name is ignored: every call builds a new source over the shared container and
  // names the directory "Haltung 12.vl3d". That fixed name is what the index test expects under
  // "name".
  static Ergebnis<std::shared_ptr<Verzeichnis>> oeffnen(const std::string&, Kopfmodus modus) {
    auto q = std::make_shared<SpeicherQuelle>(*container_);
    return verzeichnisLesen(q, q->groesse(), "Haltung 12.vl3d", modus);
  }

  // Must stay above dienst_: members are built in the order of their declaration, and dienst_ is
  // constructed from platz_.
  Projektplatz platz_{[](const std::string& k) { return oeffnen(k, Kopfmodus::sofort); }};
  // The leading flag is there to be skipped; the first argument without a dash becomes the Kennung
  // that the index reports.
  Lesedienst dienst_{platz_, {"--flag", "/daten/Haltung 12.vl3d"}};

  // Sends one request and returns the answer with its content in memory. An empty range means that
  // no Range header is sent at all, which differs from sending an empty one.
  Antwort frage(std::string pfad, std::string range = "", std::string methode = "GET") {
    Anfrage a{methode, std::move(pfad), {}};
    if (!range.empty()) a.kopfzeilen.emplace_back("range", range);
    return dienst_.beantworten(a);
  }

  static Bytes* container_;
};
Bytes* LesedienstTest::container_ = nullptr;

TEST_F(LesedienstTest, OptionsUndKeinProjekt) {
  Projektplatz leer([](const std::string&) -> Ergebnis<std::shared_ptr<Verzeichnis>> {
    // Records the failure without ending the test; the error returned after it merely satisfies
    // the return type.
    ADD_FAILURE() << "ohne Argument darf nichts geöffnet werden";
    return fehler("x");
  });
  // Both arguments start with a dash, so no project is wanted. Even /index then gives 204 with
  // nothing but the base headers, instead of an error.
  Lesedienst ohne(leer, {"-v", "--flag"});
  for (const char* methode : {"OPTIONS", "GET", "HEAD"}) {
    SCOPED_TRACE(methode);
    const Antwort a = ohne.beantworten({methode, "/index", {}});
    EXPECT_EQ(a.status, 204);
    EXPECT_EQ(a.kopfzeilen, kBasis);
    EXPECT_TRUE(a.inhalt.empty());
  }
  // Here a project is configured, and the path is unknown: OPTIONS is still answered with 204, so
  // the method counts before the address.
  EXPECT_EQ(frage("/was/auch/immer", "", "OPTIONS").status, 204);
}

// Die Freigabe nennt genau die eine Herkunft und steht vor allen Köpfen der Antwort.
TEST(HerkunftFreigeben, NurDieGenannteHerkunftVorDenUebrigenKoepfen) {
  const Antwort fehlt = herkunftFreigeben(fehlerAntwort(404, "Unbekannte Adresse"), "vlapp://localhost");
  EXPECT_EQ(fehlt.status, 404);
  EXPECT_EQ(text(fehlt.inhalt), R"({"fehler":"Unbekannte Adresse"})");
  // The three release headers come first, then the two that fehlerAntwort set, in their old order.
  // Without the Expose line a browser would keep Content-Range from a script of another origin.
  EXPECT_EQ(fehlt.kopfzeilen,
            (Kopfzeilen{{"Access-Control-Allow-Origin", "vlapp://localhost"},
                        {"Access-Control-Allow-Headers", "Range"},
                        {"Access-Control-Expose-Headers", "Content-Range, Content-Length, Accept-Ranges"},
                        {"Cache-Control", "no-store"},
                        {"Content-Type", "application/json"}}));
}

// An error returned by the opener is kept as the result for this argument: four requests, one
// attempt. A thrown exception is treated differently, see AusnahmeBeimOeffnen, where the next
// request tries again.
TEST_F(LesedienstTest, FehlgeschlagenesOeffnenBleibtStehen) {
  std::atomic<int> versuche{0};
  Projektplatz kaputt([&](const std::string&) -> Ergebnis<std::shared_ptr<Verzeichnis>> {
    ++versuche;
    return fehler("Inhaltsverzeichnis beschädigt");
  });
  Lesedienst d(kaputt, {"kaputt.vl3d"});
  // /sonstwo is no known address, yet it gets 500 and not 404, because the failed project is
  // reported before the address is judged. The second /index shows that the error is repeated from
  // the stored result.
  for (const char* pfad : {"/index", "/e/a.txt", "/sonstwo", "/index"}) {
    SCOPED_TRACE(pfad);
    const Antwort a = d.beantworten({"GET", pfad, {}});
    EXPECT_EQ(a.status, 500);
    EXPECT_EQ(a.kopfzeilen, mitBasis({{"Content-Type", "application/json"}}));
    EXPECT_EQ(text(a.inhalt), R"({"fehler":"Inhaltsverzeichnis beschädigt"})");
  }
  EXPECT_EQ(versuche.load(), 1);
}

// Eine Ausnahme unterwegs (hier beim Öffnen) wird zu 500 mit Basisköpfen und
// Fehlerdokument, auf jeder Adresse; der Lesedienst selbst wirft nie.
TEST(Lesedienst, AusnahmeWirdFehlerdokument) {
  Projektplatz wirft([](const std::string&) -> Ergebnis<std::shared_ptr<Verzeichnis>> {
    // The text of the exception reaches the client behind the prefix "Interner Fehler: ", so
    // whatever an opener throws becomes visible there.
    throw std::runtime_error("Speicher erschöpft");
  });
  Lesedienst d(wirft, {"p.vl3d"});
  for (const char* pfad : {"/index", "/e/a.txt", "/sonstwo"}) {
    SCOPED_TRACE(pfad);
    // Declared outside the macro, since ASSERT_NO_THROW runs its statement in a block of its own
    // and the answer is needed afterwards.
    Antwort a;
    ASSERT_NO_THROW(a = d.beantworten({"GET", pfad, {}}));
    EXPECT_EQ(a.status, 500);
    EXPECT_EQ(a.kopfzeilen, mitBasis({{"Content-Type", "application/json"}}));
    EXPECT_EQ(text(a.inhalt), R"({"fehler":"Interner Fehler: Speicher erschöpft"})");
  }
}

TEST_F(LesedienstTest, IndexNenntAlleEintraegeMitDatenoffset) {
  const Antwort a = frage("/index");
  ASSERT_EQ(a.status, 200);
  EXPECT_EQ(a.kopfzeilen,
            mitBasis({{"Content-Type", "application/json"}, {"Content-Length", std::to_string(a.inhalt.size())}}));
  const auto index = nlohmann::json::parse(text(a.inhalt));
  // The Kennung is the argument as given, path included, while the name comes from the opened
  // directory. The two are independent values.
  EXPECT_EQ(index["kennung"], "/daten/Haltung 12.vl3d");
  EXPECT_EQ(index["name"], "Haltung 12.vl3d");
  EXPECT_EQ(index["groesse"], container_->size());
  std::vector<std::string> namen;
  for (const auto& [name, e] : index["eintraege"].items()) namen.push_back(name);
  // nlohmann::json keeps object keys sorted by bytes, so this list is in that order and not in the
  // order of the archive: the capital V comes before a, and "gross" before "groß", whose ß starts
  // with 0xC3.
  const std::vector<std::string> erwartet = {"Video.MP4", "a.txt", "bericht.pdf", "grenze.bin", "gross.bin",
                                             "groß/bild.jpg", "leer.json", "ueber.bin", "vier.bin"};
  EXPECT_EQ(namen, erwartet);
  // Der Offset zeigt auf die Daten: dort stehen die Bytes des Eintrags.
  const std::uint64_t o = index["eintraege"]["a.txt"]["offset"];
  // The offset counts from the start of the container, not from the entry's local header, so ten
  // bytes from there are exactly the content of a.txt.
  EXPECT_EQ(std::string(container_->begin() + o, container_->begin() + o + 10), "0123456789");
  EXPECT_EQ(index["eintraege"]["a.txt"]["groesse"], 10);
  // Jede Methode außer OPTIONS bekommt denselben Index.
  EXPECT_EQ(frage("/index", "", "POST").inhalt, a.inhalt);
}

// One request and its expected answer. inhaltAb counts from the start of the entry, not of the
// container. For HEAD inhaltLaenge is 0 although Content-Length still names the size; for status
// 400 and above both numbers go unused.
struct EintragsFall {
  const char* pfad;
  const char* range;
  const char* methode;
  int status;
  Kopfzeilen koepfe;  // nach den Basisköpfen
  std::uint64_t inhaltAb, inhaltLaenge;  // Ausschnitt des Eintrags im Inhalt
};

TEST_F(LesedienstTest, EintraegeGanzUndInBereichen) {
  // Yields "104857600", the total that every Content-Range of gross.bin must name even when the
  // part sent is shorter.
  const std::string MB100 = std::to_string(100 * MiB);
  // An open range is cut to 4 MiB: "bytes=5-" ends at 5 + 4194304 - 1 = 4194308. A range with both
  // ends is cut to 32 MiB, so 0-99999999 ends at 33554431. A suffix longer than the entry covers
  // all of it: -10 on four bytes gives 0-3. Of several ranges the first is answered, 0-1 out of
  // "0-1,5-6". Without a range 67108864 bytes are sent whole, 67108865 give 400, for HEAD too.
  const EintragsFall faelle[] = {
      {"/e/a.txt", "", "GET", 200,
       {{"Content-Type", "application/octet-stream"}, {"Accept-Ranges", "bytes"}, {"Content-Length", "10"}}, 0, 10},
      {"/e/a.txt", "bytes=0-0", "GET", 206,
       {{"Content-Type", "application/octet-stream"}, {"Accept-Ranges", "bytes"}, {"Content-Length", "1"},
        {"Content-Range", "bytes 0-0/10"}}, 0, 1},
      {"/e/a.txt", "bytes=0-1,5-6", "GET", 206,
       {{"Content-Type", "application/octet-stream"}, {"Accept-Ranges", "bytes"}, {"Content-Length", "2"},
        {"Content-Range", "bytes 0-1/10"}}, 0, 2},
      {"/e/a.txt", "", "HEAD", 200,
       {{"Content-Type", "application/octet-stream"}, {"Accept-Ranges", "bytes"}, {"Content-Length", "10"}}, 0, 0},
      {"/e/a.txt", "bytes=2-3", "HEAD", 206,
       {{"Content-Type", "application/octet-stream"}, {"Accept-Ranges", "bytes"}, {"Content-Length", "2"},
        {"Content-Range", "bytes 2-3/10"}}, 0, 0},
      {"/e/gross.bin", "bytes=5-", "GET", 206,
       {{"Content-Type", "application/octet-stream"}, {"Accept-Ranges", "bytes"}, {"Content-Length", "4194304"},
        {"Content-Range", "bytes 5-4194308/" + MB100}}, 5, 4 * MiB},
      {"/e/gross.bin", "bytes=0-99999999", "GET", 206,
       {{"Content-Type", "application/octet-stream"}, {"Accept-Ranges", "bytes"}, {"Content-Length", "33554432"},
        {"Content-Range", "bytes 0-33554431/" + MB100}}, 0, 32 * MiB},
      {"/e/gross.bin", "bytes=-10", "GET", 206,
       {{"Content-Type", "application/octet-stream"}, {"Accept-Ranges", "bytes"}, {"Content-Length", "10"},
        {"Content-Range", "bytes " + std::to_string(100 * MiB - 10) + "-" + std::to_string(100 * MiB - 1) + "/" + MB100}},
       100 * MiB - 10, 10},
      {"/e/vier.bin", "bytes=-10", "GET", 206,
       {{"Content-Type", "application/octet-stream"}, {"Accept-Ranges", "bytes"}, {"Content-Length", "4"},
        {"Content-Range", "bytes 0-3/4"}}, 0, 4},
      {"/e/grenze.bin", "", "GET", 200,
       {{"Content-Type", "application/octet-stream"}, {"Accept-Ranges", "bytes"}, {"Content-Length", "67108864"}},
       0, 64 * MiB},
      {"/e/ueber.bin", "", "GET", 400,
       {{"Content-Type", "application/json"}}, 0, 0},
      {"/e/ueber.bin", "", "HEAD", 400,
       {{"Content-Type", "application/json"}}, 0, 0},
      {"/e/ueber.bin", "bytes=67108864-", "GET", 206,
       {{"Content-Type", "application/octet-stream"}, {"Accept-Ranges", "bytes"}, {"Content-Length", "1"},
        {"Content-Range", "bytes 67108864-67108864/67108865"}}, 64 * MiB, 1},
      {"/e/leer.json", "", "GET", 200,
       {{"Content-Type", "application/json"}, {"Accept-Ranges", "bytes"}, {"Content-Length", "0"}}, 0, 0},
      {"/e/Video.MP4", "bytes=0-9", "GET", 206,
       {{"Content-Type", "video/mp4"}, {"Accept-Ranges", "bytes"}, {"Content-Length", "10"},
        {"Content-Range", "bytes 0-9/1000"}}, 0, 10},
      {"/e/bericht.pdf", "", "GET", 200,
       {{"Content-Type", "application/octet-stream"}, {"Accept-Ranges", "bytes"}, {"Content-Length", "500"}}, 0, 500},
      {"/e/gro%C3%9F%2Fbild.jpg", "", "GET", 200,
       {{"Content-Type", "image/jpeg"}, {"Accept-Ranges", "bytes"}, {"Content-Length", "300"}}, 0, 300},
      // Ein Range-Kopf mit Bytes außerhalb von sichtbarem ASCII gilt als nicht gesendet.
      {"/e/a.txt", "bytes=0-0\xC3\xA4", "GET", 200,
       {{"Content-Type", "application/octet-stream"}, {"Accept-Ranges", "bytes"}, {"Content-Length", "10"}}, 0, 10},
  };
  // A second opening of the same container, apart from the one in the service, supplies the
  // expected positions. Kopfmodus::sofort matters here, because the data offsets must be known
  // without any entry having been read.
  auto v = oeffnen("", Kopfmodus::sofort);
  ASSERT_TRUE(v);
  for (const auto& f : faelle) {
    SCOPED_TRACE(std::string(f.methode) + " " + f.pfad + " " + f.range);
    const Antwort a = frage(f.pfad, f.range, f.methode);
    EXPECT_EQ(a.status, f.status);
    EXPECT_EQ(a.kopfzeilen, mitBasis(f.koepfe));
    // An error answer carries a JSON document and no bytes of the entry, so there is nothing to
    // compare.
    if (f.status >= 400) continue;
    // Has to stop the case on a mismatch: the comparison below takes its length from the answer
    // and would run on in the container if that were too long. For HEAD both sides are empty and
    // compare equal.
    ASSERT_EQ(a.inhalt.size(), f.inhaltLaenge);
    // Cuts off "/e/" and decodes the rest, so "gro%C3%9F%2Fbild.jpg" becomes "groß/bild.jpg". The
    // encoded slash belongs to the name of the entry.
    const std::string name = prozentDekodiert(std::string(f.pfad).substr(3));
    const Eintrag* e = (*v)->suche(name);
    ASSERT_NE(e, nullptr);
    const auto start = container_->begin() + static_cast<std::ptrdiff_t>(e->bekannterDatenOffset() + f.inhaltAb);
    EXPECT_TRUE(std::equal(a.inhalt.begin(), a.inhalt.end(), start));
  }
  EXPECT_EQ(text(frage("/e/ueber.bin").inhalt), R"({"fehler":"Großer Eintrag: bitte Byte-Bereich anfragen"})");
}

// Ranges that select no byte and ranges that cannot be read get the same answer: 416, the size of
// the entry in Content-Range, no content. "bytes=10-" fails on a.txt because its ten bytes end at
// position 9, and an empty entry cannot satisfy even "bytes=-1".
TEST_F(LesedienstTest, UnerfuellbareBereiche) {
  const std::pair<const char*, const char*> faelle[] = {
      {"/e/vier.bin", "bytes=-0"},   {"/e/a.txt", "bytes=10-5"}, {"/e/a.txt", "bytes=abc"},
      {"/e/a.txt", "items=0-1"},     {"/e/a.txt", "bytes=5"},    {"/e/a.txt", "bytes=10-"},
      {"/e/leer.json", "bytes=0-0"}, {"/e/leer.json", "bytes=-1"},
  };
  for (const auto& [pfad, range] : faelle) {
    SCOPED_TRACE(std::string(pfad) + " " + range);
    const Antwort a = frage(pfad, range);
    // The size behind the slash belongs to the entry, so it follows from the path: 4, 10 or, for
    // leer.json, 0.
    const std::string groesse = std::string(pfad) == "/e/vier.bin" ? "4" : std::string(pfad) == "/e/a.txt" ? "10" : "0";
    EXPECT_EQ(a.status, 416);
    EXPECT_EQ(a.kopfzeilen, mitBasis({{"Content-Range", "bytes */" + groesse}}));
    EXPECT_TRUE(a.inhalt.empty());
  }
}

// Names are matched by exact case after decoding: %2e becomes a dot, the incomplete %zz stays as
// it is, a plus stays a plus, and the lone byte 0xFF turns into the replacement character. A slash
// too many after /index, or one too few after /e, makes the address unknown.
TEST_F(LesedienstTest, UnbekannteNamenUndAdressen) {
  const std::tuple<const char*, int, const char*> faelle[] = {
      {"/e/A.TXT", 404, R"({"fehler":"Fehlt in Projektdatei: A.TXT"})"},
      {"/e/a%2etxt%zz", 404, R"({"fehler":"Fehlt in Projektdatei: a.txt%zz"})"},
      {"/e/a+b%FF", 404, R"({"fehler":"Fehlt in Projektdatei: a+b�"})"},
      {"/index/", 404, R"({"fehler":"Unbekannte Adresse"})"},
      {"/m/schluessel", 404, R"({"fehler":"Unbekannte Adresse"})"},
      {"", 404, R"({"fehler":"Unbekannte Adresse"})"},
      {"/e", 404, R"({"fehler":"Unbekannte Adresse"})"},
  };
  for (const auto& [pfad, status, inhalt] : faelle) {
    SCOPED_TRACE(pfad);
    const Antwort a = frage(pfad);
    EXPECT_EQ(a.status, status);
    EXPECT_EQ(a.kopfzeilen, mitBasis({{"Content-Type", "application/json"}}));
    EXPECT_EQ(text(a.inhalt), inhalt);
  }
}

// Die Summen rechnet hier libsodium nach, eine andere Umsetzung als die des Dienstes.
std::string sha256Von(const Bytes& b, std::uint64_t ab, std::uint64_t n) {
  unsigned char h[crypto_hash_sha256_BYTES];
  // Nothing checks the bounds: ab + n must lie within b. With n = 0, as for leer.json, this is the
  // sum of the empty input.
  crypto_hash_sha256(h, b.data() + ab, n);
  // 32 raw bytes become 64 hex digits, the Content-Length that every successful answer in the next
  // test must carry.
  return hexText(h, sizeof h);
}

// The limits for sending entries do not apply to sums: gross.bin is summed whole with 100 MiB, and
// "bytes=100000000-" covers all 4857600 remaining bytes, more than the 4 MiB at which /e/ cuts an
// open range. The status stays 200 with a range as well, since the content is the complete sum and
// not a part of the entry.
TEST_F(LesedienstTest, PruefsummenGanzUndInBereichen) {
  const struct {
    const char* pfad;
    const char* range;
    const char* methode;
    std::uint64_t ab, laenge;
  } faelle[] = {
      {"/sha256/a.txt", "", "GET", 0, 10},
      {"/sha256/a.txt", "bytes=2-5", "GET", 2, 4},
      {"/sha256/a.txt", "bytes=-3", "GET", 7, 3},
      {"/sha256/leer.json", "", "GET", 0, 0},
      // Über der Grenze für ganze Einträge: die Summe braucht keinen Speicher für die Bytes.
      {"/sha256/gross.bin", "", "GET", 0, 100 * MiB},
      {"/sha256/gross.bin", "bytes=8388608-16777215", "GET", 8 * MiB, 8 * MiB},
      {"/sha256/gross.bin", "bytes=100000000-", "GET", 100000000, 100 * MiB - 100000000},
      {"/sha256/gro%C3%9F%2Fbild.jpg", "", "GET", 0, 300},
      {"/sha256/a.txt", "", "HEAD", 0, 10},
  };
  auto v = oeffnen("", Kopfmodus::sofort);
  ASSERT_TRUE(v);
  for (const auto& f : faelle) {
    SCOPED_TRACE(std::string(f.methode) + " " + f.pfad + " " + f.range);
    const Antwort a = frage(f.pfad, f.range, f.methode);
    EXPECT_EQ(a.status, 200);
    EXPECT_EQ(a.kopfzeilen, mitBasis({{"Content-Type", "text/plain"}, {"Content-Length", "64"}}));
    // The prefix "/sha256/" has eight characters; what follows is the encoded name.
    const Eintrag* e = (*v)->suche(prozentDekodiert(std::string(f.pfad).substr(8)));
    ASSERT_NE(e, nullptr);
    const std::string erwartet = sha256Von(*container_, e->bekannterDatenOffset() + f.ab, f.laenge);
    // HEAD announces the 64 characters but sends none of them.
    EXPECT_EQ(text(a.inhalt), std::string(f.methode) == "HEAD" ? "" : erwartet);
  }
  // The range rules are those of /e/: position 10 lies behind the last byte of a.txt.
  EXPECT_EQ(frage("/sha256/a.txt", "bytes=10-").status, 416);
  EXPECT_EQ(frage("/sha256/a.txt", "bytes=10-").kopfzeilen, mitBasis({{"Content-Range", "bytes */10"}}));
  EXPECT_EQ(text(frage("/sha256/A.TXT").inhalt), R"({"fehler":"Fehlt in Projektdatei: A.TXT"})");
}

// Case is ignored and the last extension decides, so "x.tar.json" is JSON. A name without a dot is
// looked up as a whole, which makes "mp4" a video, whereas "ordner.mp4/" matches nothing because
// of its slash. PDF deliberately appears among the names that get the general type.
TEST(Inhaltstyp, NachEndung) {
  const std::pair<const char*, const char*> faelle[] = {
      {"x.json", "application/json"}, {"a/b.JPG", "image/jpeg"},   {"c.jpeg", "image/jpeg"},
      {"d.png", "image/png"},         {"e.gif", "image/gif"},      {"f.webp", "image/webp"},
      {"g.bmp", "image/bmp"},         {"h.Mp4", "video/mp4"},      {"i.pdf", "application/octet-stream"},
      {"mp4", "video/mp4"},           {"ordner.mp4/", "application/octet-stream"},
      {"x.tar.json", "application/json"},
  };
  for (const auto& [name, typ] : faelle) EXPECT_EQ(inhaltstyp(name), typ) << name;
}

TEST(Lesedienst, LesefehlerUndBeschaedigterKopfImBedarfsmodus) {
  const Bytes c = test::speicherZip({{"a.bin", muster(100)}, {"b.bin", muster(100, 1)}});
  // Die Daten von b.bin liegen bei 30 + 5 + 100 + 30 + 5 = 170.
  for (int lauf = 0; lauf < 2; ++lauf) {
    // A fresh copy for each run, so that the damage done in the second one never touches c.
    Bytes daten = c;
    // Run 0 leaves the local header of b.bin at 135 readable and lets the read of its data at 170
    // fail.
    std::uint64_t von = 170, bis = 171;
    if (lauf == 1) {
      // a.bin takes 30 + 5 + 100 bytes, so position 135 is the first byte of the next local
      // header.
      daten[135] ^= 0xFF;  // Signatur des lokalen Kopfes von b.bin
      // An empty interval: in this run the source itself never fails, and the error must come from
      // the damaged header alone.
      von = bis = 0;
    }
    auto quelle = std::make_shared<LoechrigeQuelle>(daten, von, bis);
    // With Kopfmodus::beiBedarf the project opens in both runs, because a local header is looked
    // at when its entry is first used. The damage therefore surfaces per entry and not as a failed
    // opening.
    Projektplatz platz([&](const std::string&) { return verzeichnisLesen(quelle, quelle->groesse(), "x", Kopfmodus::beiBedarf); });
    Lesedienst d(platz, {"x"});
    const char* erwartet = lauf == 0 ? R"({"fehler":"Lesefehler: Input/output error"})"
                                     : R"({"fehler":"Eintrag beschädigt: b.bin"})";
    // Asked twice and then for its sum: the message must be the same on the first use, on a
    // repeated one and by way of the other address.
    for (const char* pfad : {"/e/b.bin", "/e/b.bin", "/sha256/b.bin"}) {
      const Antwort a = d.beantworten({"GET", pfad, {}});
      EXPECT_EQ(a.status, 500) << pfad;
      EXPECT_EQ(text(a.inhalt), erwartet) << pfad;
    }
    // The neighbour stays readable. This request also makes its data offset known, which the index
    // check below relies on.
    EXPECT_EQ(d.beantworten({"GET", "/e/a.bin", {}}).status, 200);
    // Vor der ersten Nutzung nennt der Index den Kopfoffset, danach den Datenoffset.
    const auto index = nlohmann::json::parse(text(d.beantworten({"GET", "/index", {}}).inhalt));
    // Data offset of a.bin: 30 bytes of header and 5 of name.
    EXPECT_EQ(index["eintraege"]["a.bin"]["offset"], 35);
    // In run 0 the header was read and only the data failed, so the data offset 170 is known. In
    // run 1 the header was rejected, and the index keeps naming its position, 135.
    EXPECT_EQ(index["eintraege"]["b.bin"]["offset"], lauf == 0 ? 170 : 135);
  }
}

// Das Indexdokument entsteht einmal je Projekt: jede Anfrage, auch gleichzeitige, bekommt dieselben
// Bytes. Neu gebaut wird es erst, wenn ein Datenoffset bekannt wurde, den es noch nicht nennt.
TEST(Lesedienst, IndexEinmalJeProjekt) {
  const Bytes c = test::speicherZip({{"a.bin", muster(100)}, {"b.bin", muster(100, 1)}});
  Projektplatz platz([&](const std::string&) {
    auto q = std::make_shared<SpeicherQuelle>(c);
    return verzeichnisLesen(q, q->groesse(), "x", Kopfmodus::beiBedarf);
  });
  Lesedienst d(platz, {"x"});
  // Fetches the source behind the answer instead of its bytes. Comparing these pointers shows
  // whether the document was built anew, which equal contents could not show.
  const auto dokument = [&] {
    const Antwort a = d.beschreiben({"GET", "/index", {}});
    EXPECT_EQ(a.status, 200);
    return a.ausschnitt.quelle;
  };
  // Sized in advance so that each thread writes to its own slot; the slots are read after all
  // threads have been joined.
  std::vector<std::shared_ptr<const Quelle>> gesehen(8);
  std::vector<std::thread> threads;
  for (int i = 0; i < 8; ++i) threads.emplace_back([&, i] { gesehen[i] = dokument(); });
  for (auto& t : threads) t.join();
  // Needed before the comparison, since eight null pointers would be equal too.
  ASSERT_NE(gesehen[0], nullptr);
  for (const auto& g : gesehen) EXPECT_EQ(g, gesehen[0]);
  EXPECT_EQ(dokument(), gesehen[0]);

  ASSERT_EQ(d.beantworten({"GET", "/e/b.bin", {}}).status, 200);  // der Datenoffset von b.bin wird bekannt
  const auto neu = dokument();
  // gesehen still holds the former document, so its address cannot have been reused and different
  // pointers really mean different documents.
  EXPECT_NE(neu, gesehen[0]);
  EXPECT_EQ(dokument(), neu);
  EXPECT_EQ(d.beantworten({"GET", "/e/b.bin", {}}).status, 200);  // schon bekannt: nichts Neues
  EXPECT_EQ(dokument(), neu);
  const auto index = nlohmann::json::parse(text(d.beantworten({"GET", "/index", {}}).inhalt));
  EXPECT_EQ(index["eintraege"]["b.bin"]["offset"], 170);
  // a.bin was never requested, so the index still names its local header at the very start of the
  // container.
  EXPECT_EQ(index["eintraege"]["a.bin"]["offset"], 0);
}

// Das Dokument wird als Text gebaut; Namen mit Zeichen, die JSON maskiert, kommen unverändert an.
TEST(Lesedienst, IndexMaskiertNamen) {
  // Covers quotes, backslash, tab and newline, a control character, multi-byte letters, markup and
  // the empty name. One literal is split after \x9f because the following e would otherwise be
  // read as another hex digit.
  const std::vector<std::string> namen = {"an\"f\u00fchrung.jpg", "rück\\strich", "tab\tneu\nzeile", "\x01steuer",
                                          "stra\xc3\x9f" "e/\xef\xbf\xbd.pdf", "</script>", ""};
  std::vector<std::pair<std::string, Bytes>> eintraege;
  // The added "!" makes each entry one byte longer than its name, so sizes differ with the names
  // and even the empty name has content.
  for (const auto& n : namen) eintraege.emplace_back(n, alsBytes(n + "!"));
  const Bytes c = test::speicherZip(eintraege);
  auto q = std::make_shared<SpeicherQuelle>(c);
  const auto v = verzeichnisLesen(q, q->groesse(), "Name \"mit\" Zeichen\x7f", Kopfmodus::sofort);
  ASSERT_TRUE(v) << v.error();
  const std::string kennung = "/tmp/ä\\b\"c.vl3d";
  const auto index = nlohmann::json::parse(indexDokument(kennung, **v));
  EXPECT_EQ(index["kennung"], kennung);
  EXPECT_EQ(index["name"], "Name \"mit\" Zeichen\x7f");
  EXPECT_EQ(index["groesse"], c.size());
  // Checks that no name was lost or merged with another through wrong escaping, before each one is
  // looked up.
  ASSERT_EQ(index["eintraege"].size(), namen.size());
  for (const auto& n : namen) {
    SCOPED_TRACE(n);
    const Eintrag* e = (*v)->suche(n);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(index["eintraege"][n]["groesse"], n.size() + 1);
    EXPECT_EQ(index["eintraege"][n]["offset"], e->bekannterDatenOffset());
  }
}

TEST(Projektplatz, EinmalGeoeffnetGeteiltUndErsetzt) {
  std::atomic<int> geoeffnet{0};
  const Bytes c = test::speicherZip({{"a.txt", alsBytes("A")}});
  Projektplatz platz([&](const std::string& k) {
    ++geoeffnet;
    // Keeps the first opening busy long enough for the other threads to arrive while it is still
    // running; otherwise they might just find a finished project.
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    auto q = std::make_shared<SpeicherQuelle>(c);
    return verzeichnisLesen(q, q->groesse(), k, Kopfmodus::sofort);
  });
  std::vector<std::thread> threads;
  std::vector<std::shared_ptr<const Projekt>> gesehen(8);
  for (int i = 0; i < 8; ++i) threads.emplace_back([&, i] { gesehen[i] = platz.aktuell({"eins.vl3d"}); });
  for (auto& t : threads) t.join();
  EXPECT_EQ(geoeffnet.load(), 1);
  for (const auto& p : gesehen) EXPECT_EQ(p, gesehen[0]);

  // Ein ersetztes Projekt bleibt nutzbar, solange jemand es hält.
  const auto alt = gesehen[0];
  // Drops the eight references of the threads, so that alt is the test's one remaining hold on the
  // first project when it is replaced.
  gesehen.clear();
  // The flag is skipped, the first name counts, and "drei.vl3d" is ignored.
  const auto neu = platz.aktuell({"-x", "zwei.vl3d", "drei.vl3d"});
  EXPECT_EQ(geoeffnet.load(), 2);
  EXPECT_EQ(neu->kennung, "zwei.vl3d");
  EXPECT_EQ((*neu->ausgang)->name, "zwei.vl3d");
  EXPECT_EQ((*alt->ausgang)->name, "eins.vl3d");
  const Eintrag* e = (*alt->ausgang)->suche("a.txt");
  ASSERT_NE(e, nullptr);
  // Reads through the source of the replaced project: its directory and its data must both outlive
  // the replacement.
  EXPECT_EQ(*(*alt->ausgang)->quelle->lesen(e->bekannterDatenOffset(), 1), alsBytes("A"));
}

// Ein Öffnen, das hängt (Link ohne Antwort, Datei, die nicht antwortet), hält die
// Anfragen für das schon geöffnete Projekt nicht auf; wer dieselbe Kennung will,
// wartet auf dasselbe Öffnen.
TEST(Projektplatz, HaengendesOeffnenSperrtNichts) {
  const Bytes c = test::speicherZip({{"a.txt", alsBytes("A")}});
  std::atomic<int> geoeffnet{0};
  std::promise<void> freigabe;
  const std::shared_future<void> frei = freigabe.get_future().share();
  // Tells the test that the opener is inside "zwei.vl3d". The later requests must start after
  // that, or they would not meet a hanging opening.
  std::atomic<bool> zweiBegonnen{false};
  Projektplatz platz([&](const std::string& k) {
    ++geoeffnet;
    if (k == "zwei.vl3d") {
      zweiBegonnen = true;
      frei.wait();
    }
    auto q = std::make_shared<SpeicherQuelle>(c);
    return verzeichnisLesen(q, q->groesse(), k, Kopfmodus::sofort);
  });
  bool freigegeben = false;
  // May be called twice, on the failure path and in the normal course. Setting a promise a second
  // time throws, hence the flag.
  const auto freigeben = [&] {
    if (!freigegeben) freigabe.set_value();
    freigegeben = true;
  };

  const auto eins = platz.aktuell({"eins.vl3d"});
  // The destructor of such a future waits for its thread, so the opening has to be released on
  // every path before the test can end.
  auto zwei = std::async(std::launch::async, [&] { return platz.aktuell({"zwei.vl3d"}); });
  while (!zweiBegonnen) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  auto zweiNochmal = std::async(std::launch::async, [&] { return platz.aktuell({"zwei.vl3d"}); });
  auto einsWieder = std::async(std::launch::async, [&] { return platz.aktuell({"eins.vl3d"}); });
  if (einsWieder.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
    freigeben();  // sonst endet der Test nie
    ADD_FAILURE() << "die Anfrage für das geöffnete Projekt wartet auf das Öffnen eines anderen";
  }
  // The same pointer as before: the open project was handed out again while the other opening was
  // still pending.
  EXPECT_EQ(einsWieder.get(), eins);
  // Shows merely that this request has no result yet; that it shares the running opening follows
  // from the equal pointers and the count below.
  EXPECT_EQ(zweiNochmal.wait_for(std::chrono::milliseconds(0)), std::future_status::timeout);

  freigeben();
  const auto z = zwei.get();
  EXPECT_EQ(zweiNochmal.get(), z);
  EXPECT_EQ(z->kennung, "zwei.vl3d");
  EXPECT_EQ(platz.aktuell({"zwei.vl3d"}), z);
  // One opening for each name, although four further requests or repeats were made around them.
  EXPECT_EQ(geoeffnet.load(), 2);
}

// Eine Ausnahme des Öffners erreicht alle, die auf dieses Öffnen warten, und
// lässt den Platz frei für einen neuen Versuch.
TEST(Projektplatz, AusnahmeBeimOeffnen) {
  const Bytes c = test::speicherZip({{"a.txt", alsBytes("A")}});
  std::atomic<int> versuche{0};
  Projektplatz platz([&](const std::string& k) -> Ergebnis<std::shared_ptr<Verzeichnis>> {
    // Only the first attempt throws. An opener that returns an error instead would have its result
    // kept, and no second attempt would follow.
    if (++versuche == 1) throw std::runtime_error("kaputt");
    auto q = std::make_shared<SpeicherQuelle>(c);
    return verzeichnisLesen(q, q->groesse(), k, Kopfmodus::sofort);
  });
  EXPECT_THROW(platz.aktuell({"p.vl3d"}), std::runtime_error);
  const auto p = platz.aktuell({"p.vl3d"});
  // Two conditions: a project was delivered, and its ausgang holds a directory and not an error.
  ASSERT_TRUE(p && p->ausgang);
  EXPECT_EQ(versuche.load(), 2);
}

// In der Seite gewählte Austauschdateien: ihr Projekt gilt statt des Startarguments, auch ohne eines,
// und ein Öffnen, das erst danach fertig wird, verdrängt es nicht.
TEST(Projektplatz, EingesetztesProjektGiltStattDesStartarguments) {
  const Bytes c = test::speicherZip({{"a.txt", alsBytes("A")}});
  std::promise<void> weiter;
  auto freigabe = weiter.get_future().share();
  std::atomic<int> geoeffnet{0};
  Projektplatz platz([&](const std::string& k) {
    // Only the first opening waits; were there an unexpected second one, it would run through and
    // show up in the count.
    if (++geoeffnet == 1) freigabe.wait();
    auto q = std::make_shared<SpeicherQuelle>(c);
    return verzeichnisLesen(q, q->groesse(), k, Kopfmodus::sofort);
  });
  std::shared_ptr<const Projekt> start;
  std::thread oeffnen([&] { start = platz.aktuell({"start.vl3d"}); });
  while (geoeffnet.load() == 0) std::this_thread::yield();

  auto gewaehlt = std::make_shared<Projekt>();
  gewaehlt->kennung = "austausch:1";
  auto q = std::make_shared<SpeicherQuelle>(c);
  gewaehlt->ausgang = std::shared_ptr<const Verzeichnis>(*verzeichnisLesen(q, q->groesse(), "Zustand.xml", Kopfmodus::sofort));
  // Has to come before the release: the chosen project must be in place while the opening of
  // "start.vl3d" is still held up, otherwise the late finish would not be tested.
  platz.einsetzen(gewaehlt);
  weiter.set_value();
  oeffnen.join();
  // Even the caller who asked for "start.vl3d" before the choice receives the chosen project, not
  // the one just opened.
  EXPECT_EQ(start, gewaehlt);
  for (const auto& argumente : {std::vector<std::string>{"start.vl3d"}, {"andere.vl3d"}, {}})
    EXPECT_EQ(platz.aktuell(argumente), gewaehlt) << testing::PrintToString(argumente);
  // Still the one opening from the start: neither the repeated nor the different argument reached
  // the opener after the choice.
  EXPECT_EQ(geoeffnet.load(), 1);
}

TEST(Projektplatz, StartquelleUndArgumentText) {
  EXPECT_EQ(gewuenschteQuelle({}), std::nullopt);
  EXPECT_EQ(gewuenschteQuelle({"-a", "--b"}), std::nullopt);
  // The first argument without a leading dash is taken whole, blanks included; later ones are
  // ignored.
  EXPECT_EQ(gewuenschteQuelle({"-a", "x y.vl3d", "z"}), "x y.vl3d");
  const char* argv[] = {"prog", "ab\xFF" "c", "velorin://oeffnen"};
  // The program name is left out, and the byte 0xFF, which is not valid UTF-8, becomes U+FFFD,
  // written EF BF BD. The literals are split because c would count as a hex digit.
  EXPECT_EQ(argumenteAlsText(3, argv), (std::vector<std::string>{"ab\xEF\xBF\xBD" "c", "velorin://oeffnen"}));
}

}  // namespace
}  // namespace vl
