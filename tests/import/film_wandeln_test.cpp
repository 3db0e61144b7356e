// Filme abspielbar machen: Erkennung an den Kästen und am Behälter, echte Wandlung mit ffmpeg, Meldungen ohne ffmpeg.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <optional>
#include <set>

#include "film_wandeln.hpp"
#include "prozess.hpp"

namespace vl::imp {
namespace {

namespace fs = std::filesystem;
using test::ausfuehren;

// Kleine Filme, einmal je Lauf mit ffmpeg erzeugt (testsrc: bewegtes Bild, sine: Ton).
class Filme : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    ordner_ = new test::TempOrdner;
    const std::string bild = "-f lavfi -i testsrc=duration=2:size=160x120:rate=25";
    const std::string ton = "-f lavfi -i sine=duration=2";
    const std::pair<const char*, std::string> filme[] = {
        {"mpeg1.mpg", bild + " " + ton + " -c:v mpeg1video -c:a mp2"},
        {"mpeg2.mpg", bild + " -c:v mpeg2video"},
        {"h264.mp4", bild + " " + ton + " -c:v libx264 -pix_fmt yuv420p -c:a aac"},
        {"h264_stumm.mp4", bild + " -c:v libx264 -pix_fmt yuv420p"},
        {"mpeg4.mp4", bild + " -c:v mpeg4"},
        {"h264_mp3.mp4", bild + " " + ton + " -c:v libx264 -pix_fmt yuv420p -c:a libmp3lame"},
        {"h264.mov", bild + " -c:v libx264 -pix_fmt yuv420p -f mov"},
        {"h264.mkv", bild + " -c:v libx264 -pix_fmt yuv420p"},
        {"mpeg2.ts", bild + " " + ton + " -c:v mpeg2video -c:a mp2 -f mpegts"},
        {"mpeg2.m2ts", bild + " -c:v mpeg2video -f mpegts -mpegts_m2ts_mode 1"},
        {"mpeg4.avi", bild + " " + ton + " -c:v mpeg4 -c:a mp2 -f avi"},
        {"wmv2.wmv", bild + " " + ton + " -c:v wmv2 -c:a wmav2 -f asf"},
    };
    for (const auto& [name, optionen] : filme) {
      const auto lauf = ausfuehren("ffmpeg -nostdin -v error -y " + optionen + " '" + (*ordner_ / name).string() + "'");
      if (lauf.exitCode != 0) throw std::runtime_error(std::string("ffmpeg: ") + name + ": " + lauf.err);
    }
  }
  static void TearDownTestSuite() {
    delete ordner_;
    ordner_ = nullptr;
  }
  static fs::path film(const std::string& name) { return *ordner_ / name; }

  // Eine Kopie mit anderem Namen im eigenen Ordner des Tests.
  fs::path kopie(const std::string& quelle, const fs::path& ziel) {
    fs::create_directories(ziel.parent_path());
    fs::copy_file(film(quelle), ziel);
    return ziel;
  }

  test::TempOrdner tmp_;
  static test::TempOrdner* ordner_;
};

test::TempOrdner* Filme::ordner_ = nullptr;

// Die Kästen der obersten Ebene in ihrer Reihenfolge (für die Lage von moov vor mdat).
std::vector<std::string> obersteKaesten(const fs::path& datei) {
  std::ifstream ein(datei, std::ios::binary);
  std::vector<std::string> typen;
  const auto ende = fs::file_size(datei);
  for (std::uint64_t ab = 0; ab + 8 <= ende;) {
    unsigned char kopf[16];
    ein.seekg(static_cast<std::streamoff>(ab));
    ein.read(reinterpret_cast<char*>(kopf), 16);
    std::uint64_t groesse = (std::uint64_t{kopf[0]} << 24) | (kopf[1] << 16) | (kopf[2] << 8) | kopf[3];
    if (groesse == 1) {
      groesse = 0;
      for (int i = 8; i < 16; ++i) groesse = (groesse << 8) | kopf[i];
    }
    if (groesse < 8) break;
    typen.emplace_back(reinterpret_cast<char*>(kopf + 4), 4);
    ab += groesse;
  }
  return typen;
}

// Was ffprobe über die Datenströme sagt: "video h264 yuv420p", "audio aac", in Reihenfolge.
std::vector<std::string> stroeme(const fs::path& datei) {
  const auto lauf = ausfuehren("ffprobe -v error -show_entries stream=codec_type,codec_name,pix_fmt -of csv=p=0 '" +
                               datei.string() + "'");
  std::vector<std::string> zeilen;
  std::istringstream text(lauf.aus);
  for (std::string z; std::getline(text, z);) {
    while (!z.empty() && (z.back() == ',' || z.back() == '\r')) z.pop_back();
    zeilen.push_back(z);
  }
  return zeilen;
}

TEST_F(Filme, ErkennungLiestDieKaestenNichtDieEndung) {
  struct Fall {
    std::string film;
    bool abspielbar;
  };
  const Fall faelle[] = {
      {"h264.mp4", true},        {"h264_stumm.mp4", true}, {"h264_mp3.mp4", true},
      {"mpeg1.mpg", false},      {"mpeg2.mpg", false},     {"mpeg4.mp4", false},
      {"h264.mov", false},       {"h264.mkv", false},
  };
  for (const auto& f : faelle) EXPECT_EQ(istAbspielbaresMp4(film(f.film)), f.abspielbar) << f.film;

  // Die Endung zählt nicht: ein MPEG-1 unter .mp4 ist nicht abspielbar, ein MP4 unter .mpg schon.
  EXPECT_FALSE(istAbspielbaresMp4(kopie("mpeg1.mpg", tmp_ / "getarnt.mp4")));
  EXPECT_TRUE(istAbspielbaresMp4(kopie("h264.mp4", tmp_ / "getarnt.mpg")));

  // Leer, abgeschnitten, ein Kasten größer als die Datei, nicht vorhanden.
  test::schreibe(tmp_ / "leer.mp4", "");
  EXPECT_FALSE(istAbspielbaresMp4(tmp_ / "leer.mp4"));
  const auto ganz = test::dateiText(film("h264.mp4"));
  // Ohne +faststart steht moov hinter mdat: halbiert fehlt es, und mdat reicht über das Ende.
  test::schreibe(tmp_ / "halb.mp4", std::string_view(ganz).substr(0, ganz.size() / 2));
  EXPECT_FALSE(istAbspielbaresMp4(tmp_ / "halb.mp4"));
  test::schreibe(tmp_ / "kopf.mp4", std::string_view(ganz).substr(0, 100));
  EXPECT_FALSE(istAbspielbaresMp4(tmp_ / "kopf.mp4"));
  std::string zuGross = ganz.substr(0, 32);
  zuGross[0] = '\x7f';  // erster Kasten (ftyp) angeblich fast 2 GiB groß
  test::schreibe(tmp_ / "zugross.mp4", zuGross);
  EXPECT_FALSE(istAbspielbaresMp4(tmp_ / "zugross.mp4"));
  EXPECT_FALSE(istAbspielbaresMp4(tmp_ / "fehlt.mp4"));
}

TEST_F(Filme, BehaelterAnDenErstenBytes) {
  test::schreibe(tmp_ / "liste.m3u8", "#EXTM3U\n#EXTINF:2.0,\nmpeg2.ts\n#EXT-X-ENDLIST\n");
  test::schreibe(tmp_ / "verkettet.txt", "ffconcat version 1.0\nfile mpeg2.ts\n");
  test::schreibe(tmp_ / "leer.mpg", "");
  struct Fall {
    fs::path datei;
    std::optional<std::string_view> behaelter;
  };
  const Fall faelle[] = {
      {film("mpeg1.mpg"), "mpeg"},       {film("mpeg2.mpg"), "mpeg"},      {film("mpeg2.ts"), "mpegts"},
      {film("mpeg2.m2ts"), "mpegts"},    {film("h264.mp4"), "mov"},        {film("mpeg4.mp4"), "mov"},
      {film("h264.mov"), "mov"},         {film("mpeg4.avi"), "avi"},       {film("wmv2.wmv"), "asf"},
      {film("h264.mkv"), std::nullopt},  {tmp_ / "liste.m3u8", std::nullopt},
      {tmp_ / "verkettet.txt", std::nullopt}, {tmp_ / "leer.mpg", std::nullopt}, {tmp_ / "fehlt.mpg", std::nullopt},
      // Die Endung zählt nicht.
      {kopie("wmv2.wmv", tmp_ / "getarnt.mpg"), "asf"},
  };
  for (const auto& f : faelle) EXPECT_EQ(filmBehaelter(f.datei), f.behaelter) << f.datei;
}

TEST_F(Filme, JederBehaelterDerInspektionWirdGewandelt) {
  const auto arbeit = tmp_ / "arbeit";
  for (const char* name : {"mpeg2.mpg", "mpeg2.ts", "mpeg2.m2ts", "mpeg4.mp4", "h264.mov", "mpeg4.avi", "wmv2.wmv"}) {
    auto r = filmAbspielbar(film(name), arbeit, nullptr);
    ASSERT_TRUE(r) << name << ": " << r.error();
    EXPECT_TRUE(r->gewandelt) << name;
    EXPECT_TRUE(istAbspielbaresMp4(r->datei)) << name;
    EXPECT_EQ(stroeme(r->datei).front(), "h264,video,yuv420p") << name;
  }
}

// Eine Wiedergabeliste oder Verkettungsliste unter dem Namen eines Films darf keine andere Datei des
// Rechners in das Projekt holen.
TEST_F(Filme, ListenHolenKeineAnderenDateienHerein) {
  const auto arbeit = tmp_ / "arbeit";
  fs::create_directories(arbeit);
  const fs::path privat = kopie("mpeg2.ts", tmp_ / "privat" / "privat.ts");
  const std::string hls = "#EXTM3U\n#EXT-X-VERSION:3\n#EXT-X-TARGETDURATION:2\n#EXTINF:2.0,\n";
  struct Fall {
    std::string name, inhalt;
  };
  const Fall faelle[] = {
      {"hls_datei.mpg", hls + "file:" + privat.string() + "\n#EXT-X-ENDLIST\n"},
      {"hls_pfad.mpg", hls + privat.string() + "\n#EXT-X-ENDLIST\n"},
      {"hls_relativ.m3u8", hls + "privat/privat.ts\n#EXT-X-ENDLIST\n"},
      {"verkettet.mpg", "ffconcat version 1.0\nfile privat/privat.ts\n"},
  };
  for (const auto& f : faelle) {
    test::schreibe(tmp_ / f.name, f.inhalt);
    auto r = filmAbspielbar(tmp_ / f.name, arbeit, nullptr);
    EXPECT_FALSE(r) << f.name << " wurde gewandelt";
    if (!r)
      EXPECT_EQ(r.error(), "Film " + f.name + " wird nicht gewandelt: kein Filmbehälter der Inspektion "
                           "(MPEG-Programm- oder -Transportstrom, MP4/QuickTime, AVI, ASF/WMV)");
    EXPECT_TRUE(fs::is_empty(arbeit)) << f.name;
    for (const auto& e : fs::directory_iterator(arbeit)) fs::remove(e.path());
  }
}

TEST_F(Filme, AbspielbaresBleibtWieEsIst) {
  std::vector<std::string> zeilen;
  const auto arbeit = tmp_ / "arbeit";
  auto r = filmAbspielbar(film("h264.mp4"), arbeit, [&](const std::string& z) { zeilen.push_back(z); });
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(r->datei, film("h264.mp4"));
  EXPECT_FALSE(r->gewandelt);
  EXPECT_TRUE(zeilen.empty());
  EXPECT_FALSE(fs::exists(arbeit));
}

TEST_F(Filme, Mpeg1WirdZuH264Mp4) {
  std::vector<std::string> zeilen;
  const auto arbeit = tmp_ / "arbeit";
  auto r = filmAbspielbar(film("mpeg1.mpg"), arbeit, [&](const std::string& z) { zeilen.push_back(z); });
  ASSERT_TRUE(r) << r.error();
  EXPECT_TRUE(r->gewandelt);
  EXPECT_EQ(r->datei, arbeit / "mpeg1.mp4");
  EXPECT_TRUE(istAbspielbaresMp4(r->datei));
  EXPECT_EQ(stroeme(r->datei), (std::vector<std::string>{"h264,video,yuv420p", "aac,audio"}));
  // +faststart: der Index steht vor den Daten, die Seite kann sofort springen.
  const auto kaesten = obersteKaesten(r->datei);
  const auto moov = std::find(kaesten.begin(), kaesten.end(), "moov");
  const auto mdat = std::find(kaesten.begin(), kaesten.end(), "mdat");
  ASSERT_NE(moov, kaesten.end());
  ASSERT_NE(mdat, kaesten.end());
  EXPECT_LT(moov, mdat);
  // Keine Reste der Wandlung im Arbeitsordner.
  std::set<std::string> namen;
  for (const auto& e : fs::directory_iterator(arbeit)) namen.insert(e.path().filename().string());
  EXPECT_EQ(namen, (std::set<std::string>{"mpeg1.mp4"}));
  ASSERT_GE(zeilen.size(), 2u);
  EXPECT_EQ(zeilen.front(), "Film wandeln: mpeg1.mpg 0 %");
  EXPECT_EQ(zeilen.back(), "Film wandeln: mpeg1.mpg 100 %");
  // Die Filmdauer bleibt (2 s, auf ein Bild genau).
  const auto dauer = ausfuehren("ffprobe -v error -show_entries format=duration -of csv=p=0 '" + r->datei.string() + "'");
  EXPECT_NEAR(std::stod(dauer.aus), 2.0, 0.1);
}

TEST_F(Filme, GleicheNamenUndSeltsameNamen) {
  const auto arbeit = tmp_ / "arbeit";
  // Zwei Filme gleichen Namens aus verschiedenen Ordnern überschreiben sich nicht; ein Doppelpunkt
  // wird nicht als Protokoll gelesen, ein Strich vorn nicht als Schalter.
  struct Fall {
    fs::path quelle;
    std::string erwartet;
  };
  const Fall faelle[] = {
      {kopie("mpeg2.mpg", tmp_ / "a" / "ROHR.MPG"), "ROHR.mp4"},
      {kopie("mpeg2.mpg", tmp_ / "b" / "ROHR.MPG"), "ROHR-2.mp4"},
      {kopie("mpeg2.mpg", tmp_ / "c" / "doppel:punkt.mpg"), "doppel:punkt.mp4"},
      {kopie("mpeg4.mp4", tmp_ / "c" / "-strich.mp4"), "-strich-2.mp4"},
  };
  test::schreibe(arbeit / "-strich.mp4", "belegt");
  for (const auto& f : faelle) {
    auto r = filmAbspielbar(f.quelle, arbeit, nullptr);
    ASSERT_TRUE(r) << f.quelle << ": " << r.error();
    EXPECT_EQ(r->datei, arbeit / f.erwartet);
    EXPECT_TRUE(r->gewandelt);
    EXPECT_TRUE(istAbspielbaresMp4(r->datei)) << f.erwartet;
  }
  EXPECT_EQ(test::dateiText(arbeit / "-strich.mp4"), "belegt");
}

TEST_F(Filme, MeldungenNennenDenFilm) {
  const auto arbeit = tmp_ / "arbeit";
  // Kopf eines MP4, danach Unsinn: der Behälter ist erkannt, ffmpeg versucht es.
  test::schreibe(tmp_ / "kaputt.mpg", std::string("\0\0\0\x10" "ftypisom\0\0\0\0", 16) + std::string(4096, '\x17'));

  // Kaputte Eingabe: ffmpeg scheitert, seine letzte Zeile steht in der Meldung, nichts bleibt liegen.
  auto kaputt = filmAbspielbar(tmp_ / "kaputt.mpg", arbeit, nullptr);
  ASSERT_FALSE(kaputt);
  EXPECT_TRUE(kaputt.error().starts_with("Film kaputt.mpg bleibt unabspielbar, die Wandlung scheiterte: ")) << kaputt.error();
  EXPECT_NE(kaputt.error().find("Invalid data"), std::string::npos) << kaputt.error();
  EXPECT_TRUE(fs::is_empty(arbeit));

  auto fehlt = filmAbspielbar(tmp_ / "fehlt.mpg", arbeit, nullptr);
  ASSERT_FALSE(fehlt);
  EXPECT_EQ(fehlt.error(), "Film fehlt.mpg ist nicht lesbar: " + (tmp_ / "fehlt.mpg").string());

  // Ohne ffmpeg im Suchpfad: Meldung statt Wandlung; ein abspielbarer Film braucht kein ffmpeg.
  const std::string alterPfad = std::getenv("PATH");
  fs::create_directories(tmp_ / "leer");
  ::setenv("PATH", (tmp_ / "leer").c_str(), 1);
  auto ohne = filmAbspielbar(film("mpeg1.mpg"), arbeit, nullptr);
  auto mp4 = filmAbspielbar(film("h264.mp4"), arbeit, nullptr);
  ::setenv("PATH", alterPfad.c_str(), 1);
  ASSERT_FALSE(ohne);
  EXPECT_EQ(ohne.error(), "Film mpeg1.mpg bleibt unabspielbar: ffmpeg zum Wandeln fehlt (Debian-Paket ffmpeg)");
  ASSERT_TRUE(mp4) << mp4.error();
  EXPECT_FALSE(mp4->gewandelt);
  EXPECT_TRUE(fs::is_empty(arbeit));
}

}  // namespace
}  // namespace vl::imp
