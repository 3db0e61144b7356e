// vl3d-pack und vl3d-ls: Manifest, Determinismus, ZIP64, fremde Prüfer und Fehlermeldungen.
#include <gtest/gtest.h>
#include <sodium.h>

#include <nlohmann/json.hpp>

#include "datei_quelle.hpp"
#include "lesedienst.hpp"
#include "prozess.hpp"
#include "speicher_zip.hpp"

namespace vl {
namespace {

namespace fs = std::filesystem;
using test::ausfuehren;
using test::schreibe;

// The packer must accept this in every test that expects success, so it meets the conditions that
// the rejection table breaks one by one: at least one entry in `leitungen`, and an `achse` with at
// least two points of three numbers. The packed entry is later compared with this exact text.
const std::string kProjekt = R"({"name":"T","leitungen":[{"id":"L1","achse":[[0,0,0],[1,0,-0.5]]}]})";

std::string sha256(const std::uint8_t* d, std::size_t n) {
  unsigned char h[crypto_hash_sha256_BYTES];
  crypto_hash_sha256(h, d, n);
  // Two hex digits per byte plus the terminating NUL, so 65 characters for a 32-byte hash. The NUL
  // lets `hex` convert to a string on return.
  char hex[2 * sizeof h + 1];
  sodium_bin2hex(hex, sizeof hex, h, sizeof h);
  return hex;
}

// Reads `groesse` raw bytes at the entry's data offset without unpacking anything, so comparing
// the result with the original content also requires the entry to be stored uncompressed. An
// unknown name throws, which GoogleTest reports as a failure of the running test.
Bytes eintragLesen(const Verzeichnis& v, const std::string& name) {
  const Eintrag* e = v.suche(name);
  if (!e) throw std::runtime_error("fehlt: " + name);
  return *v.quelle->lesen(e->bekannterDatenOffset(), e->groesse);
}

// GoogleTest builds a new fixture object for each test, so a test may overwrite or delete project
// files without affecting the others. Targets are placed beside `projekt`, not in it, so an
// earlier container never becomes input of a later run.
class PackTest : public ::testing::Test {
 protected:
  void SetUp() override {
    schreibe(ordner() / "project.json", kProjekt);
    schreibe(ordner() / "foto" / "bild 1.jpg", "JPEGDATEN");
    schreibe(ordner() / "leer.txt", "");
    // 17825797 bytes: two full blocks of 8388608 and a rest of 1048581. The pattern repeats every
    // 251 bytes, which does not divide the block size, so the first two blocks differ and swapped
    // hashes would be noticed.
    const Bytes gross = test::muster(17 * 1048576 + 5, 9);  // drei Blöcke, der letzte kurz
    // The length is passed explicitly because the pattern contains zero bytes, at which a C string
    // would end.
    schreibe(ordner() / "video" / "L1.mp4", std::string_view(reinterpret_cast<const char*>(gross.data()), gross.size()));
    schreibe(ordner() / "manifest.json", "{\"alt\": true}");  // wird ersetzt
  }
  fs::path ordner() const { return tmp_.pfad() / "projekt"; }
  // Single quotes keep paths with spaces together as one argument, while `optionen` goes in
  // unquoted. The result is returned unchecked because some callers expect exit code 1.
  test::Lauf packen(const fs::path& ziel, const std::string& optionen = "") {
    return ausfuehren(std::string(VL3D_PACK) + " " + optionen + " '" + ordner().string() + "' '" + ziel.string() + "'");
  }
  test::TempOrdner tmp_;
};

TEST_F(PackTest, ManifestUndInhalteStimmen) {
  const fs::path ziel = tmp_.pfad() / "p.vl3d";
  const auto lauf = packen(ziel);
  ASSERT_EQ(lauf.exitCode, 0) << lauf.err;
  auto v = dateiOeffnen(ziel.string());
  ASSERT_TRUE(v) << v.error();
  std::vector<std::string> namen;
  for (const auto& [n, e] : (*v)->eintraege) namen.push_back(n);
  // The names arrive in the order of the index, not of the container: `manifest.json` is third
  // here although its entry starts at offset 0.
  EXPECT_EQ(namen, (std::vector<std::string>{"foto/bild 1.jpg", "leer.txt", "manifest.json", "project.json", "video/L1.mp4"}));
  // manifest.json steht vorn, project.json direkt dahinter.
  EXPECT_EQ((*v)->suche("manifest.json")->kopfOffset, 0u);

  const Bytes mText = eintragLesen(**v, "manifest.json");
  const auto m = nlohmann::json::parse(mText.begin(), mText.end());
  EXPECT_EQ(m["format"], "vl3d");
  EXPECT_EQ(m["formatVersion"], "0.1");
  EXPECT_EQ(m["blockGroesse"], 8388608);
  // Four of the five entries: the manifest cannot list a hash of itself, since writing it in would
  // change the hashed bytes.
  ASSERT_EQ(m["dateien"].size(), 4u);
  for (const auto& d : m["dateien"]) {
    const std::string pfad = d["pfad"];
    SCOPED_TRACE(pfad);
    const Bytes inhalt = eintragLesen(**v, pfad);
    EXPECT_EQ(d["groesse"], inhalt.size());
    // A file carries either one `sha256` or a list `bloecke`, never both. The comparison is
    // strict, so exactly 8388608 bytes would still count as a single hash.
    if (inhalt.size() > 8388608) {
      ASSERT_FALSE(d.contains("sha256"));
      ASSERT_EQ(d["bloecke"].size(), 3u);
      for (std::size_t i = 0; i < 3; ++i) {
        // For i = 2, a is 16777216 and n is min(8388608, 1048581) = 1048581. The template argument
        // is needed because the literal is an int and the rest a size_t.
        const std::size_t a = i * 8388608, n = std::min<std::size_t>(8388608, inhalt.size() - a);
        EXPECT_EQ(d["bloecke"][i], sha256(inhalt.data() + a, n));
      }
    } else {
      ASSERT_FALSE(d.contains("bloecke"));
      EXPECT_EQ(d["sha256"], sha256(inhalt.data(), inhalt.size()));
    }
  }
  // The hashes above are computed from the packed bytes and would also match a reformatted
  // description. Only this comparison shows that it went in unchanged.
  EXPECT_EQ(eintragLesen(**v, "project.json"), test::alsBytes(kProjekt));
  // Ein fremder Prüfer akzeptiert den Container samt CRC.
  const auto unzip = ausfuehren("unzip -tqq '" + ziel.string() + "'");
  EXPECT_EQ(unzip.exitCode, 0) << unzip.aus << unzip.err;
}

TEST_F(PackTest, GleicheEingabeGleicheDatei) {
  ASSERT_EQ(packen(tmp_.pfad() / "a.vl3d").exitCode, 0);
  ASSERT_EQ(packen(tmp_.pfad() / "b.vl3d").exitCode, 0);
  // The runs differ only in the target name, so that name must not find its way into the bytes.
  EXPECT_EQ(test::dateiText(tmp_.pfad() / "a.vl3d"), test::dateiText(tmp_.pfad() / "b.vl3d"));
  // Nichts bleibt als Teildatei liegen.
  EXPECT_FALSE(fs::exists(tmp_.pfad() / "a.vl3d.vl-teil"));
}

TEST_F(PackTest, Zip64AufWunsch) {
  const fs::path ziel = tmp_.pfad() / "z.vl3d";
  ASSERT_EQ(packen(ziel, "--zip64").exitCode, 0);
  const std::string roh = test::dateiText(ziel);
  // This is the signature of the ZIP64 end of central directory locator, expected here although
  // the content is far below 4 GiB. The video cannot contain it by chance: its neighbouring bytes
  // differ by 7 modulo 251, whereas P (80) to K (75) does not.
  EXPECT_NE(roh.find(std::string("PK\x06\x07", 4)), std::string::npos);
  auto v = dateiOeffnen(ziel.string());
  ASSERT_TRUE(v) << v.error();
  EXPECT_EQ(eintragLesen(**v, "foto/bild 1.jpg"), test::alsBytes("JPEGDATEN"));
  EXPECT_EQ((*v)->suche("video/L1.mp4")->groesse, 17u * 1048576 + 5);
  const auto python = ausfuehren("python3 -m zipfile -t '" + ziel.string() + "'");
  EXPECT_EQ(python.exitCode, 0) << python.err;
  const auto unzip = ausfuehren("unzip -tqq '" + ziel.string() + "'");
  EXPECT_EQ(unzip.exitCode, 0) << unzip.aus << unzip.err;
}

TEST_F(PackTest, FehlerhafteProjektbeschreibungWirdAbgelehnt) {
  // Each row pairs a `project.json` with the complete error output except the final newline, so
  // one message is expected even where two things are wrong. Indices count from zero: `achse[1]`
  // is the second point.
  const std::pair<std::string, std::string> faelle[] = {
      {"{\"leitungen\": [", "project.json ist kein gültiges JSON"},
      {"[1,2]", "project.json muss ein JSON-Objekt sein"},
      {"{\"name\":\"x\"}", "project.json: „leitungen“ muss mindestens eine Leitung enthalten"},
      {"{\"leitungen\":[]}", "project.json: „leitungen“ muss mindestens eine Leitung enthalten"},
      {"{\"leitungen\":[{\"achse\":[[0,0,0]]}]}", "project.json: leitungen[0].achse braucht mindestens zwei Punkte"},
      {"{\"leitungen\":[{\"achse\":[[0,0,0],[1,\"a\",0]]}]}", "project.json: leitungen[0].achse[1] ist kein Punkt [x, y, z]"},
      {"{\"leitungen\":[{\"achse\":[[0,0,0],[1,0,0]],\"feststellungen\":[{\"code\":\"BAB\"}]}]}",
       "project.json: leitungen[0].feststellungen[0] hat keine Zahl als Station"},
      {"{\"leitungen\":[{\"achse\":[[0,0,0],[1,0,0]],\"feststellungen\":[{\"station\":1,\"xmlZeitSek\":5}]}]}",
       "project.json: leitungen[0].feststellungen[0] hat xmlZeitSek ohne xmlZeit"},
      // Reihenfolge der Meldungen unabhängig von der Reihenfolge der Schlüssel: erst die Achse.
      {"{\"leitungen\":[{\"feststellungen\":[{\"code\":\"BAB\"}],\"achse\":[[0,0,0]]}]}",
       "project.json: leitungen[0].achse braucht mindestens zwei Punkte"},
      {"{\"leitungen\":[{\"achse\":[[0,0,0],[1,0,0,0]]}]}", "project.json: leitungen[0].achse[1] ist kein Punkt [x, y, z]"},
      {"{\"leitungen\":[{\"achse\":[[0,0,0],[1,[0],0]]}]}", "project.json: leitungen[0].achse[1] ist kein Punkt [x, y, z]"},
      {"{\"leitungen\":[{\"achse\":[[0,0,0],[1,0,0]]},7]}", "project.json: leitungen[1] ist kein Objekt"},
      {"{\"leitungen\":[{\"achse\":[[0,0,0],[1,0,0]],\"feststellungen\":{}}]}",
       "project.json: leitungen[0].feststellungen ist keine Liste"},
      {"{\"leitungen\":[{\"achse\":[[0,0,0],[1,0,0]],\"feststellungen\":[{\"station\":1},{\"station\":\"2\"}]}]}",
       "project.json: leitungen[0].feststellungen[1] hat keine Zahl als Station"},
      {"{\"leitungen\":[{\"achse\":[[0,0,0],[1,0,0]]}]} x", "project.json ist kein gültiges JSON"},
  };
  const fs::path ziel = tmp_.pfad() / "x.vl3d";
  for (const auto& [inhalt, meldung] : faelle) {
    SCOPED_TRACE(inhalt);
    schreibe(ordner() / "project.json", inhalt);
    const auto lauf = packen(ziel);
    EXPECT_EQ(lauf.exitCode, 1);
    EXPECT_EQ(lauf.err, meldung + "\n");
    // Nothing deletes `ziel` between cases, so a container written by one case would fail the
    // following ones too.
    EXPECT_FALSE(fs::exists(ziel));
  }
  // Comes after the loop, because each case there writes the file again.
  fs::remove(ordner() / "project.json");
  const auto ohne = packen(ziel);
  EXPECT_EQ(ohne.exitCode, 1);
  EXPECT_EQ(ohne.err, "project.json fehlt in " + ordner().string() + "\n");
}

// Verlinkte Medien (so legt der ISYBAU-Import große Filme in den Projektordner) stehen unter dem
// Namen des Verweises im Container, mit dem Inhalt der Datei, auf die er zeigt.
TEST_F(PackTest, VerweiseZaehlenUnterIhremNamen) {
  schreibe(tmp_.pfad() / "anderswo" / "film.mp4", "FILMDATEN");
  // `create_symlink` does not create missing parent folders.
  fs::create_directories(ordner() / "videos");
  fs::create_symlink(tmp_.pfad() / "anderswo" / "film.mp4", ordner() / "videos" / "H1.mp4");
  const fs::path ziel = tmp_.pfad() / "v.vl3d";
  const auto lauf = packen(ziel);
  ASSERT_EQ(lauf.exitCode, 0) << lauf.err;
  auto v = dateiOeffnen(ziel.string());
  ASSERT_TRUE(v) << v.error();
  EXPECT_EQ(eintragLesen(**v, "videos/H1.mp4"), test::alsBytes("FILMDATEN"));
  // A name starting with `..` would appear if the packer named the entry after the link's target,
  // here `../anderswo/film.mp4`.
  for (const auto& [n, e] : (*v)->eintraege) EXPECT_FALSE(n.starts_with("..")) << n;
}

// Ein verlinkter Ordner wird gepackt, wie er heißt, nur nicht einer, der auf einen Ordner des
// eigenen Weges zurückzeigt: „a -> .“ enthielte sich selbst ohne Ende. Die Frist hält einen
// Packer an, der doch im Kreis liefe.
TEST(Vl3dPack, VerlinkteOrdnerOhneKreis) {
  struct Verweis {
    // `ziel` goes into the link verbatim, and the system resolves it from the folder that holds
    // the link: `..` in `foto/zurueck` leads to the project folder.
    std::string name, ziel;  // relativ zum Projektordner
  };
  // The expected entries when a link adds nothing. `manifest.json` is among them although the test
  // never writes one, as the packer generates it.
  const std::vector<std::string> grund = {"foto/bild.jpg", "manifest.json", "project.json"};
  const struct {
    const char* was;
    std::vector<Verweis> verweise;
    std::vector<std::string> eintraege;
  } faelle[] = {
      {"Verweis auf den eigenen Ordner", {{"a", "."}}, grund},
      {"Verweis tief unten auf den Projektordner", {{"foto/zurueck", ".."}}, grund},
      {"Verweis auf den Ordner, in dem er liegt", {{"foto/hier", "."}}, grund},
      {"Ordner außerhalb", {{"medien", "../anderswo/filme"}},
       {"foto/bild.jpg", "manifest.json", "medien/film.mp4", "project.json"}},
      {"Ordner außerhalb, der zurück auf das Projekt zeigt",
       {{"medien", "../anderswo/filme"}, {"../anderswo/filme/projekt", "../../projekt"}},
       {"foto/bild.jpg", "manifest.json", "medien/film.mp4", "project.json"}},
  };
  for (const auto& f : faelle) {
    SCOPED_TRACE(f.was);
    // A fresh folder per case, so links from the previous one cannot add entries.
    test::TempOrdner tmp;
    const fs::path ordner = tmp.pfad() / "projekt";
    schreibe(ordner / "project.json", kProjekt);
    schreibe(ordner / "foto" / "bild.jpg", "JPEGDATEN");
    schreibe(tmp.pfad() / "anderswo" / "filme" / "film.mp4", "FILMDATEN");
    // Must follow the writes above: the folders that hold the links, `foto` and `anderswo/filme`,
    // have to exist by now.
    for (const auto& v : f.verweise) fs::create_directory_symlink(v.ziel, ordner / v.name);
    const fs::path ziel = tmp.pfad() / "p.vl3d";
    // On expiry `timeout` returns 124, so an endless run fails the exit code check below.
    const auto lauf = ausfuehren("timeout 60 " + std::string(VL3D_PACK) + " '" + ordner.string() + "' '" + ziel.string() + "'");
    ASSERT_EQ(lauf.exitCode, 0) << lauf.err;
    auto v = dateiOeffnen(ziel.string());
    ASSERT_TRUE(v) << v.error();
    std::vector<std::string> namen;
    for (const auto& [n, e] : (*v)->eintraege) namen.push_back(n);
    EXPECT_EQ(namen, f.eintraege);
  }
}

TEST(Vl3dLs, IndexOderMeldung) {
  test::TempOrdner tmp;
  const fs::path datei = tmp.pfad() / "Haltung 12.vl3d";
  // Built in memory rather than with the packer, so this test does not depend on `vl3d-pack`.
  const Bytes c = test::speicherZip({{"manifest.json", test::alsBytes("{}")}, {"a/b.jpg", test::alsBytes("xyz")}});
  schreibe(datei, std::string_view(reinterpret_cast<const char*>(c.data()), c.size()));
  const auto lauf = ausfuehren(std::string(VL3D_LS) + " '" + datei.string() + "'");
  ASSERT_EQ(lauf.exitCode, 0) << lauf.err;
  const auto index = nlohmann::json::parse(lauf.aus);
  EXPECT_EQ(index["kennung"], datei.string());
  EXPECT_EQ(index["name"], "Haltung 12.vl3d");
  EXPECT_EQ(index["groesse"], c.size());
  EXPECT_EQ(index["eintraege"]["a/b.jpg"]["groesse"], 3);
  // Each local header has 30 fixed bytes followed by the name. With 13 name bytes and 2 content
  // bytes for the first entry and 7 name bytes for the second, the data starts at 82, provided
  // there are no extra fields.
  EXPECT_EQ(index["eintraege"]["a/b.jpg"]["offset"], 30 + 13 + 2 + 30 + 7);

  const std::pair<std::string, std::string> faelle[] = {
      {(tmp.pfad() / "fehlt.vl3d").string(), "Datei kann nicht geöffnet werden: No such file or directory\n"},
      {(tmp.pfad() / "kurz.vl3d").string(),
       "Keine gültige Projektdatei (Inhaltsverzeichnis fehlt – Download unvollständig?)\n"},
  };
  // Two bytes cannot hold the ZIP end record, which takes at least 22. `fehlt.vl3d` is
  // deliberately never created.
  schreibe(tmp.pfad() / "kurz.vl3d", "PK");
  for (const auto& [pfad, meldung] : faelle) {
    const auto f = ausfuehren(std::string(VL3D_LS) + " '" + pfad + "'");
    EXPECT_EQ(f.exitCode, 1);
    EXPECT_EQ(f.err, meldung);
    EXPECT_EQ(f.aus, "");
  }
}

}  // namespace
}  // namespace vl
