// Einträge stückweise gesendet: Sendung, HTTP-Dienst mit einer Quelle, die mittendrin scheitert,
// und vl-serve mit einer Datei, die nach dem Öffnen abgeschnitten wurde.
#include <gtest/gtest.h>

#include <cstring>
#include <nlohmann/json.hpp>
#include <optional>

#include "ausschnitt.hpp"
#include "http_dienst.hpp"
#include "prozess.hpp"
#include "speicher_quelle.hpp"
#include "speicher_zip.hpp"

namespace vl {
namespace {

namespace fs = std::filesystem;
constexpr std::uint64_t MiB = 1048576;
const std::string kLesefehler = "Lesefehler: Input/output error";

// Liest wie SpeicherQuelle; ein Zugriff, der ein Byte in [von, bis) berührt, scheitert.
class KaputteQuelle final : public Quelle {
 public:
  KaputteQuelle(Bytes d, std::uint64_t von, std::uint64_t bis = UINT64_MAX)
      : innen_(std::move(d)), von_(von), bis_(bis) {}
  Ergebnis<Bytes> lesen(std::uint64_t o, std::uint64_t n) const override {
    if (n > 0 && o + n > von_ && o < bis_) return fehler(kLesefehler);
    return innen_.lesen(o, n);
  }
  std::uint64_t groesse() const { return innen_.groesse(); }

 private:
  SpeicherQuelle innen_;
  std::uint64_t von_, bis_;
};

struct Gelesen {
  Bytes bytes;
  std::optional<std::string> fehler;
};

// Liest eine Sendung in Stücken ungerader Größe, bis sie endet oder scheitert.
Gelesen allesLesen(Sendung& s, std::size_t stueck) {
  Gelesen g;
  Bytes puffer(stueck);
  while (true) {
    auto n = s.lesen(puffer.data(), puffer.size());
    if (!n) {
      g.fehler = n.error();
      return g;
    }
    if (*n == 0) return g;
    g.bytes.insert(g.bytes.end(), puffer.begin(), puffer.begin() + static_cast<std::ptrdiff_t>(*n));
  }
}

TEST(Sendung, LiefertGenauDenAusschnittOderBrichtAb) {
  const Bytes daten = test::muster(3 * MiB, 9);
  struct Fall {
    const char* was;
    std::uint64_t kaputtAb, offset, laenge;
    std::size_t stueck;
    bool beginnt;             // das erste Stück gelingt
    std::uint64_t erwartet;  // so viele richtige Bytes, bevor die Meldung kommt (oder alle)
  };
  const Fall faelle[] = {
      {"ganz, kleine Stücke", UINT64_MAX, 5, 2 * MiB + 7, 4099, true, 2 * MiB + 7},
      {"ganz, große Stücke", UINT64_MAX, 0, 3 * MiB, 1 << 20, true, 3 * MiB},
      {"ein Byte", UINT64_MAX, 100, 1, 10, true, 1},
      {"kaputt am ersten Byte", 1000, 1000, MiB, 4096, false, 0},
      {"kaputt im ersten Stück", 1000 + 100, 1000, MiB, 4096, false, 0},
      {"kaputt nach dem ersten Stück", 1000 + 2 * 262144, 1000, 2 * MiB, 5000, true, 2 * 262144},
  };
  for (const auto& f : faelle) {
    SCOPED_TRACE(f.was);
    auto q = std::make_shared<KaputteQuelle>(daten, f.kaputtAb);
    auto s = Sendung::beginnen({q, f.offset, f.laenge});
    ASSERT_EQ(s.has_value(), f.beginnt);
    if (!f.beginnt) {
      EXPECT_EQ(s.error(), kLesefehler);
      continue;
    }
    EXPECT_EQ((*s)->laenge(), f.laenge);
    const Gelesen g = allesLesen(**s, f.stueck);
    EXPECT_EQ(g.fehler.has_value(), f.erwartet < f.laenge);
    if (g.fehler) EXPECT_EQ(*g.fehler, kLesefehler);
    ASSERT_EQ(g.bytes.size(), f.erwartet);
    EXPECT_TRUE(std::equal(g.bytes.begin(), g.bytes.end(), daten.begin() + static_cast<std::ptrdiff_t>(f.offset)));
  }
}

struct HttpRoh {
  int exitCode = 0;
  int status = 0;
  std::string kopf, inhalt;
};

HttpRoh curlRoh(const std::string& adresse, const std::string& optionen) {
  const auto lauf = test::ausfuehren("curl -s -i --noproxy '*' " + optionen + " '" + adresse + "'");
  HttpRoh r;
  r.exitCode = lauf.exitCode;
  const auto trenner = lauf.aus.find("\r\n\r\n");
  r.kopf = lauf.aus.substr(0, trenner);
  r.inhalt = trenner == std::string::npos ? "" : lauf.aus.substr(trenner + 4);
  if (r.kopf.size() > 12) r.status = std::stoi(r.kopf.substr(9, 3));
  return r;
}

// Über echtes HTTP: ein Lesefehler vor dem ersten Byte ist 500 mit Meldung, einer danach
// schließt die Verbindung; der Client sieht einen kurzen Inhalt mit lauter richtigen Bytes.
TEST(HttpDienst, LesefehlerVorUndNachDemErstenByte) {
  const Bytes video = test::muster(8 * MiB, 4);
  const Bytes container = test::speicherZip({{"v.mp4", video}});
  auto ganz = std::make_shared<SpeicherQuelle>(container);
  const auto v = verzeichnisLesen(ganz, ganz->groesse(), "k.vl3d", Kopfmodus::sofort);
  ASSERT_TRUE(v) << v.error();
  const std::uint64_t daten = (*v)->suche("v.mp4")->bekannterDatenOffset();
  // Kaputt ist nur ein Stück mitten im Video; Kopf und Verzeichnis bleiben lesbar.
  auto quelle = std::make_shared<KaputteQuelle>(container, daten + 3 * MiB, daten + 5 * MiB);
  Projektplatz platz([&](const std::string&) { return verzeichnisLesen(quelle, quelle->groesse(), "k.vl3d", Kopfmodus::sofort); });
  const Lesedienst lesedienst(platz, {"k.vl3d"});
  auto dienst = HttpDienst::starten(0, [&](const Anfrage& a) { return lesedienst.beschreiben(a); });
  ASSERT_TRUE(dienst) << dienst.error();
  const std::string adresse = "http://127.0.0.1:" + std::to_string((*dienst)->port()) + "/e/v.mp4";

  const HttpRoh vorher = curlRoh(adresse, "-r " + std::to_string(3 * MiB) + "-" + std::to_string(4 * MiB));
  EXPECT_EQ(vorher.exitCode, 0);
  EXPECT_EQ(vorher.status, 500);
  EXPECT_NE(vorher.kopf.find("Content-Type: application/json"), std::string::npos) << vorher.kopf;
  EXPECT_NE(vorher.kopf.find("Cache-Control: no-store"), std::string::npos) << vorher.kopf;
  EXPECT_EQ(vorher.inhalt, R"({"fehler":")" + kLesefehler + R"("})");

  const HttpRoh mitten = curlRoh(adresse, "-r 0-" + std::to_string(8 * MiB - 1));
  EXPECT_EQ(mitten.exitCode, 18) << "curl: Inhalt kürzer als angekündigt";
  EXPECT_EQ(mitten.status, 206);
  EXPECT_NE(mitten.kopf.find("Content-Length: " + std::to_string(8 * MiB)), std::string::npos) << mitten.kopf;
  EXPECT_GE(mitten.inhalt.size(), 65536u);
  EXPECT_LE(mitten.inhalt.size(), 3 * MiB);
  EXPECT_EQ(std::memcmp(mitten.inhalt.data(), video.data(), mitten.inhalt.size()), 0);

  // Davor bleibt alles lesbar, in ganzer Länge.
  const HttpRoh heil = curlRoh(adresse, "-r 100-" + std::to_string(3 * MiB - 1));
  EXPECT_EQ(heil.exitCode, 0);
  EXPECT_EQ(heil.status, 206);
  ASSERT_EQ(heil.inhalt.size(), 3 * MiB - 100);
  EXPECT_EQ(std::memcmp(heil.inhalt.data(), video.data() + 100, heil.inhalt.size()), 0);
}

// vl-serve sendet lokale Dateien mit sendfile; eine Datei, die nach dem Öffnen abgeschnitten
// wurde, meldet das noch vor dem ersten Byte, für jeden Bereich, der das fehlende Stück berührt.
TEST(VlServe, AbgeschnitteneDateiVorDemErstenByte) {
  test::TempOrdner tmp;
  const fs::path ordner = tmp.pfad() / "projekt";
  test::schreibe(ordner / "project.json", R"({"leitungen":[{"id":"L","achse":[[0,0,0],[1,0,0]]}]})");
  const Bytes video = test::muster(8 * MiB, 6);
  test::schreibe(ordner / "z" / "v.mp4", std::string_view(reinterpret_cast<const char*>(video.data()), video.size()));
  const fs::path datei = tmp.pfad() / "p.vl3d";
  const auto pack = test::ausfuehren(std::string(VL3D_PACK) + " '" + ordner.string() + "' '" + datei.string() + "'");
  ASSERT_EQ(pack.exitCode, 0) << pack.err;
  test::Dienst dienst({VL_SERVE, "--port", "0", datei.string()});
  const std::string adresse = dienst.ersteZeile() + "vl/e/z%2Fv.mp4";
  const HttpRoh ganz = curlRoh(adresse, "-r 0-" + std::to_string(8 * MiB - 1));
  ASSERT_EQ(ganz.status, 206);
  ASSERT_EQ(ganz.inhalt.size(), 8 * MiB);
  ASSERT_EQ(std::memcmp(ganz.inhalt.data(), video.data(), video.size()), 0);

  // Die Datei endet nun 4 MiB nach dem Anfang des Videos.
  const auto index = nlohmann::json::parse(curlRoh(dienst.ersteZeile() + "vl/index", "").inhalt);
  const std::uint64_t datenAb = index["eintraege"]["z/v.mp4"]["offset"];
  fs::resize_file(datei, datenAb + 4 * MiB);
  const std::string abgeschnitten = R"x({"fehler":"Datei ist abgeschnitten (Download unvollständig?)"})x";
  const std::tuple<std::uint64_t, std::uint64_t, int> faelle[] = {
      {0, 4 * MiB - 1, 206}, {4 * MiB, 5 * MiB, 500}, {4 * MiB - 1, 4 * MiB, 500}, {0, 8 * MiB - 1, 500}};
  for (const auto& [von, bis, status] : faelle) {
    SCOPED_TRACE(std::to_string(von) + "-" + std::to_string(bis));
    const HttpRoh a = curlRoh(adresse, "-r " + std::to_string(von) + "-" + std::to_string(bis));
    EXPECT_EQ(a.exitCode, 0);
    EXPECT_EQ(a.status, status);
    if (status == 500) {
      EXPECT_EQ(a.inhalt, abgeschnitten);
    } else {
      ASSERT_EQ(a.inhalt.size(), bis - von + 1);
      EXPECT_EQ(std::memcmp(a.inhalt.data(), video.data() + von, a.inhalt.size()), 0);
    }
  }
}

}  // namespace
}  // namespace vl
