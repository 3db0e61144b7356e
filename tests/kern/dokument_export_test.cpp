// Dokumentexport: Namen, Teildatei, Stücke, Ersetzen und jede Fehlermeldung mit den Dateien, die bleiben.
#include "dokument_export.hpp"

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <csignal>
#include <cstring>
#include <fstream>
#include <sstream>

#include "datei_quelle.hpp"
#include "temp_ordner.hpp"
#include "zip_bau.hpp"

namespace {

namespace fs = std::filesystem;
using vltest::TempOrdner;

// Reads the whole file in binary mode. A missing file gives an empty string just as an empty file
// does, so the tests ask fs::exists separately when it matters whether a file is there.
std::string lies(const fs::path& p) {
  std::ifstream ein(p, std::ios::binary);
  std::stringstream s;
  s << ein.rdbuf();
  return s.str();
}

// The temporary stream is closed at the end of the statement, so the bytes are in the file when
// the helper returns. Length and pointer come from the view, which lets ZIP bytes with embedded
// zeros pass unchanged.
void schreib(const fs::path& p, std::string_view inhalt) {
  std::ofstream(p, std::ios::binary).write(inhalt.data(), static_cast<std::streamsize>(inhalt.size()));
}

TEST(DokumentExport, NamenFilterUndTeildatei) {
  // Spaces and dots are cut from both ends, inner ones stay, and a name with nothing left becomes
  // "Bericht.pdf". The two-byte control character C2 85 turns into a single underscore, while the
  // no-break space C2 A0 is kept. The literals are split after hex escapes because the compiler
  // would otherwise read a following letter such as "b" as another hex digit.
  const std::pair<std::string, std::string> namen[] = {
      {"Bericht: Haltung 3/4.pdf", "Bericht_ Haltung 3_4.pdf"},
      {" . . .  ", "Bericht.pdf"},
      {"", "Bericht.pdf"},
      {"..Plan.pdf..", "Plan.pdf"},
      {"  Prüfbericht Straße.pdf  ", "Prüfbericht Straße.pdf"},
      {"Plan.pdf\t", "Plan.pdf_"},  // Steuerzeichen werden vor dem Kürzen ersetzt
      {" . x . ", "x"},
      {"a\\b*c?d\"e<f>g|h", "a_b_c_d_e_f_g_h"},
      {"a\x01" "b\x7F" "c\xC2\x85" "d\xC2\xA0" "e", "a_b_c_d\xC2\xA0" "e"},
      {"\x1F.pdf", "_.pdf"},
  };
  for (const auto& [vorschlag, erwartet] : namen) EXPECT_EQ(vl::exportName(vorschlag), erwartet) << vorschlag;

  // ".pdf" counts as a PDF name here, although std::filesystem sees no extension in it; a filter
  // built on path::extension would fail this row.
  const std::pair<const char*, bool> filter[] = {{"x.pdf", true}, {"x.PDF", true}, {"x.Pdf", true}, {"x.pdfx", false},
                                                 {"pdf", false}, {".pdf", true}, {"Bericht", false}};
  for (const auto& [name, mit] : filter) EXPECT_EQ(vl::exportPdfFilter(name), mit) << name;

  // Only the last extension is replaced, so "a.b.pdf" keeps its "a.b"; a name without an extension
  // just gets the new one appended.
  EXPECT_EQ(vl::exportTeilPfad("/t/Bericht.pdf"), fs::path("/t/Bericht.vl-teil"));
  EXPECT_EQ(vl::exportTeilPfad("/t/Bericht"), fs::path("/t/Bericht.vl-teil"));
  EXPECT_EQ(vl::exportTeilPfad("/t/a.b.pdf"), fs::path("/t/a.b.vl-teil"));
}

// Fixture with a real container in a temporary folder. SetUp writes one large, one empty and one
// 8-byte entry, and projekt() opens that file afresh on each call, so a test can choose whether
// the container is opened before or after it is changed.
class ExportTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Two full pieces and a remainder of 12345 bytes, so the copy has to go round its loop and
    // also handle a short last piece.
    gross_.resize(2 * vl::kExportStueck + 12345);
    // The first term repeats every 256 bytes; the shift adds one more every 8192 bytes. Byte 0 is
    // 0 and byte 8192 is 1, so neighbouring blocks differ and a block copied twice shows up.
    for (std::size_t i = 0; i < gross_.size(); ++i) gross_[i] = static_cast<char>((i * 31 + (i >> 13)) & 0xFF);
    const auto z = vltest::ZipBau().eintrag("doc/gross.pdf", gross_).eintrag("doc/leer.pdf", "").eintrag("doc/klein.pdf", "%PDF-1.4").bauen();
    container_ = tmp_ / "p.vl3d";
    schreib(container_, std::string_view(reinterpret_cast<const char*>(z.bytes.data()), z.bytes.size()));
    // Index 0 belongs to the entry added first, so "doc/gross.pdf" must stay first in the chain
    // above; the truncation test computes its cut from this offset.
    datenGross_ = z.daten[0];
  }

  std::shared_ptr<const vl::Projekt> projekt() {
    auto p = std::make_shared<vl::Projekt>();
    p->kennung = container_.string();
    auto v = vl::dateiOeffnen(container_.string());
    // An opening error is stored in the project instead of failing here, and then reaches the test
    // through the export's own error message.
    if (v) p->ausgang = std::shared_ptr<const vl::Verzeichnis>(std::move(*v));
    else p->ausgang = std::unexpected(v.error());
    return p;
  }

  TempOrdner tmp_;
  fs::path container_;
  std::string gross_;
  std::uint64_t datenGross_ = 0;
};

TEST_F(ExportTest, KopiertInStueckenUndErsetztDasZiel) {
  const fs::path ziel = tmp_ / "Bericht.pdf";
  schreib(ziel, "alter Inhalt");
  auto r = vl::dokumentExportieren(projekt(), "doc/gross.pdf", ziel);
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(*r, ziel.string());
  // Compared with EXPECT_TRUE so that a mismatch does not print both large contents.
  EXPECT_TRUE(lies(ziel) == gross_);
  EXPECT_FALSE(fs::exists(tmp_ / "Bericht.vl-teil"));

  auto leer = vl::dokumentExportieren(projekt(), "doc/leer.pdf", tmp_ / "leer.pdf");
  ASSERT_TRUE(leer) << leer.error();
  EXPECT_EQ(fs::file_size(tmp_ / "leer.pdf"), 0u);
}

TEST_F(ExportTest, FehlerUndWasLiegenBleibt) {
  const fs::path ziel = tmp_ / "Bericht.pdf";
  const fs::path teil = tmp_ / "Bericht.vl-teil";
  schreib(ziel, "alter Inhalt");

  EXPECT_EQ(vl::dokumentExportieren(nullptr, "doc/gross.pdf", ziel).error(), "Es ist keine Projektdatei geöffnet.");
  auto kaputt = std::make_shared<vl::Projekt>();
  kaputt->ausgang = std::unexpected(std::string("Inhaltsverzeichnis beschädigt"));
  EXPECT_EQ(vl::dokumentExportieren(kaputt, "doc/gross.pdf", ziel).error(), "Inhaltsverzeichnis beschädigt");

  EXPECT_EQ(vl::dokumentExportieren(projekt(), "doc/fehlt.pdf", ziel).error(), "Fehlt in Projektdatei: doc/fehlt.pdf");
  // A missing entry is reported without leaving a part file behind.
  EXPECT_FALSE(fs::exists(teil));

  const fs::path ohneOrdner = tmp_ / "gibt-es-nicht" / "x.pdf";
  EXPECT_EQ(vl::dokumentExportieren(projekt(), "doc/klein.pdf", ohneOrdner).error(),
            "Datei kann nicht angelegt werden (" + ohneOrdner.string() + "): No such file or directory");

  // Ein Ordner mit Inhalt am Zielort lässt das Umbenennen scheitern: die Teildatei bleibt.
  const fs::path ordnerZiel = tmp_ / "belegt.pdf";
  fs::create_directories(ordnerZiel / "drin");
  auto umbenannt = vl::dokumentExportieren(projekt(), "doc/klein.pdf", ordnerZiel);
  ASSERT_FALSE(umbenannt);
  EXPECT_TRUE(umbenannt.error().starts_with("Umbenennen fehlgeschlagen: ")) << umbenannt.error();
  // The part file already holds the complete 8 bytes: here the copy succeeded and only the last
  // step failed, unlike the read and write errors, which remove it.
  EXPECT_EQ(lies(tmp_ / "belegt.vl-teil"), "%PDF-1.4");
  EXPECT_TRUE(fs::is_directory(ordnerZiel / "drin"));
  // Die Quelle wird nach dem Öffnen mitten im großen Eintrag abgeschnitten.
  const auto offen = projekt();
  // Leaves the first piece and 100 bytes of the second. The cut also removes the ZIP directory at
  // the end of the file, so the project has to be opened beforehand, and the container is of no
  // use to later steps.
  fs::resize_file(container_, datenGross_ + vl::kExportStueck + 100);
  EXPECT_EQ(vl::dokumentExportieren(offen, "doc/gross.pdf", ziel).error(), "Datei ist abgeschnitten (Download unvollständig?)");
  EXPECT_FALSE(fs::exists(teil));
  EXPECT_EQ(lies(ziel), "alter Inhalt");

}

// Eine Grenze der Dateigröße (RLIMIT_FSIZE) lässt das Schreiben an verschiedenen
// Stellen scheitern: im Puffer der Datei, der erst beim Sichern geschrieben wird,
// mitten in einem Stück und im Rest des letzten Stücks. Jedes Mal dieselbe
// Meldung, keine Teildatei, das alte Ziel unberührt.
TEST_F(ExportTest, SchreibfehlerAnJederStelle) {
  const fs::path ziel = tmp_ / "Bericht.pdf";
  const fs::path teil = tmp_ / "Bericht.vl-teil";
  schreib(ziel, "alter Inhalt");
  const auto offen = projekt();
  struct Fall {
    const char* eintrag;
    rlim_t grenze;
  };
  // The first limit lets through 4 of 8 bytes; the last one ends 45 bytes before the end of the
  // large entry (12345 - 12300).
  const Fall faelle[] = {
      {"doc/klein.pdf", 4},
      {"doc/gross.pdf", 1 << 20},
      {"doc/gross.pdf", 2 * vl::kExportStueck + 12300},
  };
  // Ohne das Signal bräche das Überschreiten der Grenze den Testprozess ab.
  const auto altesSignal = std::signal(SIGXFSZ, SIG_IGN);
  rlimit vorher{};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &vorher), 0);
  for (const auto& f : faelle) {
    SCOPED_TRACE(std::string(f.eintrag) + " bis " + std::to_string(f.grenze));
    rlimit eng = vorher;
    // Only the soft limit is lowered. The hard limit stays as it was, so the process may raise the
    // soft one again without extra rights.
    eng.rlim_cur = f.grenze;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &eng), 0);
    auto r = vl::dokumentExportieren(offen, f.eintrag, ziel);
    // The limit applies to the whole process, so it is lifted before any result is checked;
    // otherwise it would also hit other files the test run writes.
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &vorher), 0);
    ASSERT_FALSE(r);
    // With SIGXFSZ ignored, a write beyond the limit returns EFBIG, and that text must still be
    // there after the cleanup.
    EXPECT_EQ(r.error(), std::string("Schreiben fehlgeschlagen: ") + std::strerror(EFBIG));
    EXPECT_FALSE(fs::exists(teil));
    EXPECT_EQ(lies(ziel), "alter Inhalt");
  }
  std::signal(SIGXFSZ, altesSignal);
}

}  // namespace
