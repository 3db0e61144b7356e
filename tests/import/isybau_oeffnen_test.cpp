// ISYBAU-Dateien wie Projekte öffnen: Cache-Ordner, Wiederverwendung, Erneuerung, Aufräumen, Öffner.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <set>

#include "datei_quelle.hpp"
#include "isybau_beispiel.hpp"
#include "isybau_oeffnen.hpp"
#include "prozess.hpp"

namespace vl::imp {
namespace {

namespace fs = std::filesystem;

// Setzt eine Umgebungsvariable für die Dauer eines Blocks (ohne Wert: entfernt).
class Umgebung {
 public:
  // The old value is copied into alt_ before setenv, because the pointer from getenv may become
  // invalid once the variable changes. An empty alt_ means the variable was not set, which the
  // destructor restores with unsetenv.
  Umgebung(const char* name, std::optional<std::string> wert) : name_(name) {
    if (const char* alt = std::getenv(name)) alt_ = alt;
    if (wert) ::setenv(name, wert->c_str(), 1);
    else ::unsetenv(name);
  }
  ~Umgebung() {
    if (alt_) ::setenv(name_, alt_->c_str(), 1);
    else ::unsetenv(name_);
  }

 private:
  // Only the pointer is kept, so the name must outlive the object. The callers here pass string
  // literals.
  const char* name_;
  std::optional<std::string> alt_;
};

TEST(IsybauOeffnen, CacheOrdner) {
  struct Fall {
    std::optional<std::string> xdg, home;
    std::string erwartet;  // leer: Meldung
  };
  // An XDG_CACHE_HOME that is missing, empty or relative falls back to HOME/.cache. HOME must be
  // absolute too: with "relativ" there is no folder left, only the message.
  const Fall faelle[] = {
      {"/x/cache", "/h", "/x/cache/velorin-viewer/isybau"},
      {std::nullopt, "/h", "/h/.cache/velorin-viewer/isybau"},
      {"", "/h", "/h/.cache/velorin-viewer/isybau"},
      {"relativ/cache", "/h", "/h/.cache/velorin-viewer/isybau"},  // nur absolute Angaben zählen
      {std::nullopt, std::nullopt, ""},
      {std::nullopt, "relativ", ""},
  };
  for (const auto& f : faelle) {
    // Both variables are set anew in each round and restored at its end, so no case sees the
    // values of the one before.
    Umgebung xdg("XDG_CACHE_HOME", f.xdg), home("HOME", f.home);
    const auto ordner = cacheOrdner();
    if (f.erwartet.empty()) {
      ASSERT_FALSE(ordner);
      EXPECT_EQ(ordner.error(), "Kein Cache-Ordner für umgewandelte ISYBAU-Dateien (weder XDG_CACHE_HOME noch HOME gesetzt)");
    } else {
      ASSERT_TRUE(ordner) << ordner.error();
      EXPECT_EQ(*ordner, fs::path(f.erwartet));
    }
  }
}

// Provides an export folder with one XML and a photo two folders below it, plus a separate cache
// folder. The tests change the inputs and judge by the flag wiederverwendet, the file name and the
// cache contents whether a new conversion took place.
class ImCache : public ::testing::Test {
 protected:
  void SetUp() override {
    xml_ = tmp_ / "export" / "Kanal Nord.xml";
    xmlSchreiben(true);
    test::schreibe(tmp_ / "export" / "Fotos" / "Tag 1" / "f1.jpg", "JPEG");
  }
  // Without the Haltung the file is still a valid document with two shafts, but the import rejects
  // it; the failure test uses this. The Liegenschaft serves to change the content and to set the
  // project name.
  void xmlSchreiben(bool mitHaltung, const std::string& liegenschaft = "Nord") {
    const std::string stamm = test::schacht("S1", 32500000, 5700000, "101.00", "99.00") +
                              test::schacht("S2", 32500030, 5700000, "100.80", "98.70") +
                              (mitHaltung ? test::haltung("H1", "S1", "S2", "99.00", "98.70", "B", "300", "") : "");
    test::schreibe(xml_, test::dokument(test::kNs2013, "2013-02", "UTF-8", liegenschaft, stamm, ""));
  }
  // The iterator throws if the folder does not exist, so this may only be called once the cache
  // has been created. Comparing the full set of names also reveals leftover partial files.
  std::set<std::string> imCache() const {
    std::set<std::string> namen;
    for (const auto& e : fs::directory_iterator(cache())) namen.insert(e.path().filename().string());
    return namen;
  }
  fs::path cache() const { return tmp_ / "cache"; }

  test::TempOrdner tmp_;
  fs::path xml_;
  std::vector<std::string> zeilen_;
  // Collects the progress lines in zeilen_, where the tests check their wording and number. The
  // lambda holds this, so it is valid only as long as the fixture.
  Fortschritt fortschritt_ = [this](const std::string& z) { zeilen_.push_back(z); };
};

TEST_F(ImCache, WiederverwendetBisSichEineEingabeAendert) {
  auto erst = projektImCache(xml_, cache(), fortschritt_);
  ASSERT_TRUE(erst) << erst.error();
  EXPECT_FALSE(erst->wiederverwendet);
  EXPECT_EQ(erst->datei.parent_path(), cache());
  EXPECT_TRUE(erst->datei.filename().string().starts_with("Kanal Nord-")) << erst->datei;
  // Exactly one entry: after a successful conversion no partial file is left beside the project.
  EXPECT_EQ(imCache(), std::set<std::string>{erst->datei.filename().string()});
  auto v = dateiOeffnen(erst->datei.string());
  ASSERT_TRUE(v) << v.error();
  EXPECT_NE((*v)->suche("project.json"), nullptr);
  ASSERT_FALSE(zeilen_.empty());
  EXPECT_EQ(zeilen_.front(), "Import: wandle " + fs::weakly_canonical(xml_).string() + " in ein Projekt um");

  zeilen_.clear();
  auto wieder = projektImCache(xml_, cache(), fortschritt_);
  ASSERT_TRUE(wieder) << wieder.error();
  EXPECT_TRUE(wieder->wiederverwendet);
  EXPECT_EQ(wieder->datei, erst->datei);
  // On reuse this is the only line; a conversion message next to it would make the comparison
  // fail.
  EXPECT_EQ(zeilen_, std::vector<std::string>{"Import: unverändert, umgewandeltes Projekt aus dem Cache: " +
                                              erst->datei.string()});

  // Jede Änderung einer Eingabe gibt einen neuen Stand; der alte verschwindet.
  const std::function<void()> aenderungen[] = {
      [&] { test::schreibe(tmp_ / "export" / "Fotos" / "Tag 1" / "f1.jpg", "JPEG neu"); },
      [&] { test::schreibe(tmp_ / "export" / "Filme" / "neu.mpg", "MPEG"); },
      [&] { xmlSchreiben(true, "Nord geändert"); },
      [&] { fs::remove(tmp_ / "export" / "Filme" / "neu.mpg"); },
  };
  fs::path vorher = erst->datei;
  for (std::size_t i = 0; i < std::size(aenderungen); ++i) {
    aenderungen[i]();
    auto neu = projektImCache(xml_, cache(), fortschritt_);
    ASSERT_TRUE(neu) << i << ": " << neu.error();
    EXPECT_FALSE(neu->wiederverwendet) << i;
    // Each state gets a file name of its own, and the check of the cache contents shows that the
    // previous one has been deleted.
    EXPECT_NE(neu->datei, vorher) << i;
    EXPECT_EQ(imCache(), std::set<std::string>{neu->datei.filename().string()}) << i;
    vorher = neu->datei;
  }
}

// Gesucht wird nur, was der Import auch nehmen darf: Verborgenes und mehr als vier Ordnerebenen unter
// der XML zählen nicht, ein neuer Verweis hinaus auch nicht. Eine XML im Heimatordner durchsucht so
// nicht dessen ganzen Baum.
TEST_F(ImCache, NurSichtbareDateienNaheDerXmlZaehlen) {
  auto erst = projektImCache(xml_, cache(), nullptr);
  ASSERT_TRUE(erst) << erst.error();
  // Lies beside the export folder, not in it; the two symbolic links below lead here.
  test::schreibe(tmp_ / "privat" / "id_rsa", "SCHLÜSSEL");
  // The steps accumulate, and the cache must still be reused after each. The file tief.jpg lies
  // five folders below the XML here, one more than is searched.
  const std::function<void()> ohneWirkung[] = {
      [&] { test::schreibe(tmp_ / "export" / ".ssh" / "id_rsa", "SCHLÜSSEL"); },
      [&] { test::schreibe(tmp_ / "export" / ".bash_history", "ls"); },
      [&] { test::schreibe(tmp_ / "export" / "a" / "b" / "c" / "d" / "e" / "tief.jpg", "JPEG"); },
      [&] { fs::create_symlink(tmp_ / "privat" / "id_rsa", tmp_ / "export" / "Fotos" / "f2.jpg"); },
      [&] { fs::create_symlink(tmp_ / "privat", tmp_ / "export" / "Fotos" / "privat"); },
  };
  for (std::size_t i = 0; i < std::size(ohneWirkung); ++i) {
    ohneWirkung[i]();
    auto wieder = projektImCache(xml_, cache(), nullptr);
    ASSERT_TRUE(wieder) << i << ": " << wieder.error();
    EXPECT_TRUE(wieder->wiederverwendet) << i;
  }
  // Vier Ebenen tief zählt noch.
  test::schreibe(tmp_ / "export" / "a" / "b" / "c" / "d" / "tief.jpg", "JPEG");
  // The counter-check: the same file name at a depth of four folders forces a new conversion, so
  // the loop above did not pass merely because new files go unnoticed.
  EXPECT_FALSE(projektImCache(xml_, cache(), nullptr)->wiederverwendet);
}

TEST_F(ImCache, GleichnamigeDateienAusVerschiedenenOrdnernBleibenGetrennt) {
  const fs::path zweite = tmp_ / "anderswo" / "Kanal Nord.xml";
  fs::create_directories(zweite.parent_path());
  // Same file name and same bytes, only the folder differs. The cache name must therefore depend
  // on the path as well, or the two projects would displace each other.
  fs::copy_file(xml_, zweite);
  auto a = projektImCache(xml_, cache(), nullptr);
  auto b = projektImCache(zweite, cache(), nullptr);
  ASSERT_TRUE(a && b);
  EXPECT_NE(a->datei, b->datei);
  EXPECT_EQ(imCache().size(), 2u);
  // Converting the second file must not remove the state of the first, since a new state replaces
  // only older ones of the same source.
  EXPECT_TRUE(projektImCache(xml_, cache(), nullptr)->wiederverwendet);
}

TEST_F(ImCache, AufraeumenNachAlterUndLiegengebliebeneTeile) {
  fs::create_directories(cache());
  const auto jetzt = fs::file_time_type::clock::now();
  // The ages lie on both sides of the limits: 31 days is deleted and 29 days stays for projects,
  // 25 hours is deleted and 1 hour stays for partial files.
  const std::pair<std::string, std::chrono::hours> dateien[] = {
      {"alt-00000000-0000000000000000.vl3d", std::chrono::hours(24 * 31)},
      {"jung-00000000-0000000000000000.vl3d", std::chrono::hours(24 * 29)},
      {"x.vl3d.neu-0011223344556677", std::chrono::hours(25)},
      {"y.vl3d.neu-8899aabbccddeeff", std::chrono::hours(1)},
  };
  for (const auto& [name, alter] : dateien) {
    test::schreibe(cache() / name, "alt");
    // The time is set back after writing, because writing itself makes the file young.
    fs::last_write_time(cache() / name, jetzt - alter);
  }
  // There is no separate call for tidying up: the conversion does it along the way.
  auto neu = projektImCache(xml_, cache(), nullptr);
  ASSERT_TRUE(neu) << neu.error();
  EXPECT_EQ(imCache(), (std::set<std::string>{neu->datei.filename().string(), "jung-00000000-0000000000000000.vl3d",
                                              "y.vl3d.neu-8899aabbccddeeff"}));

  // Wiederverwendung zählt als Benutzung: die Datei wird wieder jung.
  fs::last_write_time(neu->datei, jetzt - std::chrono::hours(24 * 20));
  ASSERT_TRUE(projektImCache(xml_, cache(), nullptr)->wiederverwendet);
  EXPECT_LT(fs::file_time_type::clock::now() - fs::last_write_time(neu->datei), std::chrono::hours(1));
}

TEST_F(ImCache, FehlschlagLaesstNichtsZurueck) {
  xmlSchreiben(false);
  auto r = projektImCache(xml_, cache(), nullptr);
  ASSERT_FALSE(r);
  EXPECT_TRUE(r.error().starts_with("Keine Haltung mit Lage")) << r.error();
  // imCache() would throw on a missing folder, so this also shows that the folder exists after the
  // failure, with neither a project nor a partial file in it.
  EXPECT_TRUE(imCache().empty());
}

// Fehlt ffmpeg oder scheitert eine Wandlung an etwas Vorübergehendem (voller Arbeitsordner), bleibt das
// Projekt ohne Video nicht im Cache stehen: sobald die Wandlung gelingt, kommt der Film hinein.
TEST_F(ImCache, ProjektOhneGewandeltenFilmWirdNichtWiederverwendet) {
  // The XML names H1.MPG, while the file on disk is h1.mpg. The film is only found if upper and
  // lower case are ignored.
  test::schreibe(xml_, test::dokument(test::kNs2013, "2013-02", "UTF-8", "Nord",
                                      test::schacht("S1", 32500000, 5700000, "101.00", "99.00") +
                                          test::schacht("S2", 32500030, 5700000, "100.80", "98.70") +
                                          test::haltung("H1", "S1", "S2", "99.00", "98.70", "B", "300", ""),
                                      "", test::film("H1.MPG", "<Frame><fps>25</fps><Start>0</Start></Frame>", "", "H1")));
  fs::create_directories(tmp_ / "export" / "Filme");
  // The film is made here, while PATH still leads to the real ffmpeg; further down the variable is
  // replaced in each round.
  const auto ff = test::ausfuehren("ffmpeg -nostdin -v error -y -f lavfi -i testsrc=duration=1:size=160x120:rate=25 "
                                   "-c:v mpeg1video '" + (tmp_ / "export" / "Filme" / "h1.mpg").string() + "'");
  ASSERT_EQ(ff.exitCode, 0) << ff.err;
  // Ein ffmpeg, das wie bei vollem Datenträger scheitert: den Fehler bringt ein echtes nicht verlässlich hervor.
  test::schreibe(tmp_ / "voll" / "ffmpeg", "#!/bin/sh\necho 'file:x.mp4: No space left on device' >&2\nexit 1\n");
  // Without the execute permission the script could not be started, and the case would amount to a
  // missing ffmpeg instead of a failing one.
  fs::permissions(tmp_ / "voll" / "ffmpeg", fs::perms::owner_all);
  fs::create_directories(tmp_ / "leer");
  const auto videos = [](const fs::path& projekt) {
    std::vector<std::string> namen;
    auto v = dateiOeffnen(projekt.string());
    // If the project cannot be opened, its error message becomes the only element, so the
    // comparison fails and shows the reason.
    if (!v) return std::vector<std::string>{v.error()};
    for (const auto& [name, e] : (*v)->eintraege)
      if (name.starts_with("videos/")) namen.push_back(name);
    return namen;
  };
  struct Fall {
    std::string wie;
    fs::path pfad;  // Suchpfad ohne das echte ffmpeg
  };
  const Fall faelle[] = {{"ffmpeg fehlt", tmp_ / "leer"}, {"Wandlung scheitert", tmp_ / "voll"}};
  for (const auto& f : faelle) {
    SCOPED_TRACE(f.wie);
    fs::remove_all(cache());
    fs::path vorher;
    // The second round has unchanged inputs and would normally reuse the project. It must convert
    // again under a new name, and the project of the first round must be gone.
    for (int mal = 0; mal < 2; ++mal) {
      // Lives only for one round, so the real ffmpeg can be found again after the loop. The stub
      // still runs with this PATH: /bin/sh is given in full and echo is built into the shell.
      Umgebung pfad("PATH", f.pfad.string());
      zeilen_.clear();
      auto ohne = projektImCache(xml_, cache(), fortschritt_);
      ASSERT_TRUE(ohne) << ohne.error();
      EXPECT_FALSE(ohne->wiederverwendet) << mal;
      EXPECT_NE(ohne->datei, vorher);
      EXPECT_EQ(videos(ohne->datei), std::vector<std::string>{});
      EXPECT_EQ(imCache(), std::set<std::string>{ohne->datei.filename().string()});
      EXPECT_EQ(zeilen_.back(), "Import: Filme ohne Wandlung: 1 – beim nächsten Öffnen wird neu umgewandelt");
      vorher = ohne->datei;
    }
    // Nothing but PATH has changed since the last round, yet the film is now converted, and from
    // here on the project may be reused.
    auto mit = projektImCache(xml_, cache(), nullptr);
    ASSERT_TRUE(mit) << mit.error();
    EXPECT_FALSE(mit->wiederverwendet);
    EXPECT_EQ(videos(mit->datei), std::vector<std::string>{"videos/H1.mp4"});
    EXPECT_EQ(imCache(), std::set<std::string>{mit->datei.filename().string()});
    auto wieder = projektImCache(xml_, cache(), nullptr);
    ASSERT_TRUE(wieder) << wieder.error();
    EXPECT_TRUE(wieder->wiederverwendet);
    EXPECT_EQ(wieder->datei, mit->datei);
  }
}

TEST_F(ImCache, OeffnerFuerDenProjektplatz) {
  Umgebung xdg("XDG_CACHE_HOME", cache().string());
  const auto oeffner = oeffnerMitImport(fortschritt_);

  // ISYBAU: Anzeigename ist der Name der XML, nicht der des Projekts im Cache.
  auto v = oeffner(xml_.string());
  ASSERT_TRUE(v) << v.error();
  EXPECT_EQ((*v)->name, "Kanal Nord.xml");
  const auto imOrdner = cache() / "velorin-viewer" / "isybau";
  ASSERT_EQ(std::distance(fs::directory_iterator(imOrdner), fs::directory_iterator()), 1);
  // Taking the first entry is only meaningful because the line above has established that there is
  // exactly one.
  const fs::path projekt = fs::directory_iterator(imOrdner)->path();

  // Ein beschädigter Stand im Cache wird verworfen und neu umgewandelt.
  test::schreibe(projekt, "kaputt");
  auto neu = oeffner(xml_.string());
  ASSERT_TRUE(neu) << neu.error();
  EXPECT_NE((*neu)->suche("project.json"), nullptr);

  // Projektdateien und fehlende Dateien öffnet quelleOeffnen; jede andere XML-Datei geht an den
  // Import, und dessen Meldung sagt, was ihr fehlt.
  auto gepackt = oeffner(projekt.string());
  ASSERT_TRUE(gepackt) << gepackt.error();
  EXPECT_EQ((*gepackt)->name, projekt.filename().string());
  const fs::path fehlt = tmp_ / "fehlt.vl3d", fremd = tmp_ / "fremd.xml", text = tmp_ / "text.xml";
  // Both routes must give the same message, which shows that the opener passes a missing .vl3d on
  // to quelleOeffnen.
  auto a = oeffner(fehlt.string()), b = quelleOeffnen(fehlt.string());
  ASSERT_FALSE(a);
  ASSERT_FALSE(b);
  EXPECT_EQ(a.error(), b.error());
  test::schreibe(fremd, "<?xml version=\"1.0\"?><Wurzel xmlns=\"urn:x\"/>");
  test::schreibe(text, "Haltung;Station\n");
  // The messages give the resolved path. weakly_canonical also accepts paths whose last part does
  // not exist, as the entry for fehlt.xml needs.
  const auto echt = [](const fs::path& p) { return fs::weakly_canonical(p).string(); };
  const std::pair<fs::path, std::string> abgelehnt[] = {
      {fremd, echt(fremd) + " ist weder eine ISYBAU-XML-Datei (Wurzel „Identifikation“ im Namensraum "
                            "http://www.ofd-hannover.la/Identifikation oder http://www.bfr-abwasser.de) noch eine "
                            "DWA-M-150-Datei (Wurzel „DATA“ mit dem Kopf „FD“, der in FD001 die Fassung nennt)"},
      {text, echt(text) + " ist keine XML-Datei"},
      {tmp_ / "fehlt.xml", "Datei nicht gefunden: " + echt(tmp_ / "fehlt.xml")},
  };
  for (const auto& [datei, meldung] : abgelehnt) {
    auto f = oeffner(datei.string());
    ASSERT_FALSE(f) << datei;
    EXPECT_EQ(f.error(), meldung);
  }
}

// Nennen die Daten keinen Projektnamen, heißt das Projekt wie die XML-Datei, nicht wie sein Stand im Cache.
TEST_F(ImCache, ProjektnameOhneLiegenschaftIstDerNameDerXml) {
  Umgebung xdg("XDG_CACHE_HOME", cache().string());
  const std::pair<std::string, std::string> faelle[] = {{"Nord", "Nord"}, {"", "Kanal Nord.xml"}};
  for (const auto& [liegenschaft, name] : faelle) {
    SCOPED_TRACE(liegenschaft);
    xmlSchreiben(true, liegenschaft);
    auto v = oeffnerMitImport(nullptr)(xml_.string());
    ASSERT_TRUE(v) << v.error();
    // The second case uses the same XML path, so its state has replaced the first one and the only
    // entry is the current project.
    const auto projekt = dateiOeffnen((fs::directory_iterator(cache() / "velorin-viewer" / "isybau"))->path().string());
    ASSERT_TRUE(projekt) << projekt.error();
    const std::string text = test::eintragText(**projekt, "project.json");
    EXPECT_TRUE(text.starts_with("{\"name\":\"" + name + "\",")) << text.substr(0, 80);
  }
}

// Stamm- und Zustandsdaten in zwei Ordnern, zusammen gewählt: ein Projekt, das nach der ersten Datei heißt;
// ändert sich die zweite, wird neu umgewandelt, obwohl sie nicht im Ordner der ersten liegt.
TEST_F(ImCache, MehrereDateienZusammen) {
  Umgebung xdg("XDG_CACHE_HOME", cache().string());
  const fs::path stamm = tmp_ / "stamm" / "Stammdaten.xml", zustand = tmp_ / "zustand" / "Zustandsdaten.xml";
  const auto stammSchreiben = [&](const std::string& dn) {
    test::schreibe(stamm, test::dokument(test::kNs2013, "2013-02", "UTF-8", "Nord",
                                         test::schacht("S1", 32500000, 5700000, "101.00", "99.00") +
                                             test::schacht("S2", 32500030, 5700000, "100.80", "98.70") +
                                             test::haltung("H1", "S1", "S2", "99.00", "98.70", "B", dn, ""),
                                         ""));
  };
  stammSchreiben("300");
  test::schreibe(zustand, test::dokument(test::kNs2013, "2013-02", "UTF-8", "Nord", "",
                                         test::inspektion("H1", "0", "30", "S1", "S2",
                                                          test::zustand("4.50", "", "BAB", "") +
                                                              test::zustand("30.00", "", "BCE", ""))));
  // Allein fehlt der Zustandsdatei die Haltung: ihr Ordner hat keine Stammdaten.
  EXPECT_FALSE(austauschOeffnen({zustand}, fortschritt_));

  // The display name follows the first file passed, here the Zustandsdaten, while the progress
  // line checked below names the Stammdaten file.
  auto v = austauschOeffnen({zustand, stamm}, fortschritt_);
  ASSERT_TRUE(v) << v.error();
  EXPECT_EQ((*v)->name, "Zustandsdaten.xml");
  const std::string projekt = test::eintragText(**v, "project.json");
  EXPECT_NE(projekt.find("\"BAB\""), std::string::npos) << projekt.substr(0, 300);
  EXPECT_NE(projekt.find("\"dn\":300"), std::string::npos) << projekt.substr(0, 300);
  const std::string wandle = "Import: wandle " + fs::weakly_canonical(stamm).string() + " in ein Projekt um";
  // Searched for in all lines, because the failed attempt with one file has already written to the
  // same list.
  EXPECT_NE(std::find(zeilen_.begin(), zeilen_.end(), wandle), zeilen_.end());

  zeilen_.clear();
  ASSERT_TRUE(austauschOeffnen({zustand, stamm}, fortschritt_));
  ASSERT_FALSE(zeilen_.empty());
  EXPECT_TRUE(zeilen_[0].starts_with("Import: unverändert")) << zeilen_[0];
  // "400" is as long as "300", so the file size stays the same; a comparison of sizes alone would
  // miss this change.
  stammSchreiben("400");
  auto neu = austauschOeffnen({zustand, stamm}, fortschritt_);
  ASSERT_TRUE(neu) << neu.error();
  EXPECT_NE(test::eintragText(**neu, "project.json").find("\"dn\":400"), std::string::npos);
}

TEST(IsybauOeffnen, WasAnDenImportGeht) {
  test::TempOrdner tmp;
  const std::pair<std::string, bool> faelle[] = {
      {"<?xml version=\"1.0\"?><a/>", true},
      {"\xEF\xBB\xBF<?xml version=\"1.0\"?><a/>", true},  // UTF-8 mit Byte-Order-Mark
      {"\r\n  \t<Identifikation/>", true},
      {std::string("\xFF\xFE<\0?\0", 6), true},  // UTF-16
      {"PK\x03\x04", false},
      {"Haltung;Station\n", false},
      {"", false},
      {"   ", false},
  };
  for (std::size_t i = 0; i < std::size(faelle); ++i) {
    // The ending .dat says nothing about the format, so here the content alone decides.
    const fs::path datei = tmp.pfad() / ("f" + std::to_string(i) + ".dat");
    test::schreibe(datei, faelle[i].first);
    EXPECT_EQ(gehtAnDenImport(datei), faelle[i].second) << i;
  }
  // Nach der Endung, auch wenn der Inhalt nicht passt oder fehlt.
  for (const char* name : {"text.xml", "GROSS.XML", "fehlt.xml"}) {
    if (std::string_view(name) != "fehlt.xml") test::schreibe(tmp.pfad() / name, "Haltung;Station\n");
    // The ending counts regardless of case, and fehlt.xml is never created. Such files go to the
    // import so that its message can explain what is wrong.
    EXPECT_TRUE(gehtAnDenImport(tmp.pfad() / name)) << name;
  }
  EXPECT_FALSE(gehtAnDenImport(tmp.pfad() / "fehlt.vl3d"));
  // Eine Projektdatei unter dem Namen einer XML bleibt eine Projektdatei.
  test::schreibe(tmp.pfad() / "projekt.xml", std::string("PK\x03\x04", 4) + "<");
  // The ZIP signature at the start outweighs the ending .xml, whereas the plain text in text.xml
  // above did not.
  EXPECT_FALSE(gehtAnDenImport(tmp.pfad() / "projekt.xml"));
}

}  // namespace
}  // namespace vl::imp
