// Der vertrauenswürdige Kommentar einer Veröffentlichung: genau „PROGRAMM VERSION PLATTFORM“, und
// was davon installiert werden darf. Mit echten Signaturen geprüft in tests/link/update_dienst_test.cpp.
#include "update_fassung.hpp"

#include <gtest/gtest.h>

namespace {

namespace m = vl::meldung;

// The three fields are separated by exactly one space each, with nothing before or after them.
// Doubled spaces, tabs, a trailing newline or a fourth field make the comment unreadable instead
// of being trimmed away.
TEST(UpdateFassung, NurDieEineForm) {
  const struct {
    // A std::string rather than a char pointer, so that a zero byte can be part of a row. The
    // visible text of that row has 34 characters, and length 35 includes the zero; cut off there,
    // it would equal the valid first row.
    std::string kommentar;
    bool gelesen;
  } faelle[] = {
      {"velorin-viewer 0.19.0 linux-x86_64", true},
      {"velorin-viewer 1.0.0-rc.1+build.5 linux-x86_64", true},
      {"x 0.0.1 y", true},
      {"", false},
      {"velorin-viewer", false},
      {"velorin-viewer 0.19.0", false},
      {"velorin-viewer 0.19.0 linux-x86_64 ", false},
      {" velorin-viewer 0.19.0 linux-x86_64", false},
      {"velorin-viewer  0.19.0 linux-x86_64", false},
      {"velorin-viewer 0.19.0 linux-x86_64 timestamp:1767000000", false},
      {"velorin-viewer\t0.19.0\tlinux-x86_64", false},
      {"timestamp:1767000000\tfile:velorin-viewer\thashed", false},
      {"velorin-viewer v0.19.0 linux-x86_64", false},
      {"velorin-viewer 0.19 linux-x86_64", false},
      {"velorin-viewer 0.19.0- linux-x86_64", false},
      {"velorin-viewer 0.19.0 linux-x86_64\n", false},
      {std::string("velorin-viewer 0.19.0 linux-x86_64\0", 35), false},
      {"velorin-viewer 0.19.0 linux-x86_64\xc3\xa4", false},
  };
  for (const auto& f : faelle) {
    const auto s = vl::signierteFassungLesen(f.kommentar);
    // Stops the test on a mismatch, so the error below is read only when there is one.
    ASSERT_EQ(s.has_value(), f.gelesen) << f.kommentar;
    if (!s) {
      EXPECT_EQ(s.error(), m::kommentarOhneFassung(f.kommentar));
    }
  }
  // Needs no check of its own: the same comment is a row of the table, and a failure there has
  // already ended the test.
  const auto s = vl::signierteFassungLesen("velorin-viewer 1.0.0-rc.1+build.5 linux-x86_64");
  EXPECT_EQ(s->programm, "velorin-viewer");
  // Pre-release and build parts remain in the version text unsplit.
  EXPECT_EQ(s->version, "1.0.0-rc.1+build.5");
  EXPECT_EQ(s->plattform, "linux-x86_64");
  // Ein Kommentar, der kein gültiger Text ist, wird in der Meldung zu gültigem.
  EXPECT_EQ(m::kommentarOhneFassung("a\xff"),
            "Der vertrauenswürdige Kommentar der Signatur nennt nicht „Programm Version Plattform“: „a\xef\xbf\xbd“.");
}

// Jede Angabe einzeln falsch, gegen das laufende Programm velorin-viewer 0.18.0 für linux-x86_64;
// stimmen mehrere nicht, nennt die Meldung die erste in dieser Reihenfolge.
TEST(UpdateFassung, FreigabeNurFuerNeuereFassungDiesesProgramms) {
  // Program is judged before platform, and platform before the versions: the velorin-studio row is
  // wrong in all respects and reports the program, the row after it reports the platform. One
  // leading "V" in the manifest version is ignored, a doubled one is not. "0.9.0" is older than
  // "0.18.0" because 9 < 18 as numbers, though a text comparison would say the opposite.
  const struct {
    vl::SignierteFassung signiert;
    const char* manifest;
    std::string meldung;  // leer: freigegeben
  } faelle[] = {
      {{"velorin-viewer", "0.19.0", "linux-x86_64"}, "0.19.0", ""},
      {{"velorin-viewer", "0.19.0", "linux-x86_64"}, "V0.19.0", ""},
      {{"velorin-viewer", "0.18.1-beta.1", "linux-x86_64"}, "0.18.1-beta.1", ""},
      {{"velorin-viewer", "0.19.0", "linux-x86_64"}, "0.19.1", m::andereVersionAlsManifest("0.19.0", "0.19.1")},
      {{"velorin-viewer", "0.19.0", "linux-x86_64"}, "vv0.19.0", m::andereVersionAlsManifest("0.19.0", "vv0.19.0")},
      {{"velorin-viewer", "0.18.0", "linux-x86_64"}, "0.18.0", m::nichtNeuer("0.18.0", "0.18.0")},
      {{"velorin-viewer", "0.18.0-rc.2", "linux-x86_64"}, "0.18.0-rc.2", m::nichtNeuer("0.18.0-rc.2", "0.18.0")},
      {{"velorin-viewer", "0.9.0", "linux-x86_64"}, "0.9.0", m::nichtNeuer("0.9.0", "0.18.0")},
      {{"Velorin-Viewer", "0.19.0", "linux-x86_64"}, "0.19.0", m::fremdesProgramm("Velorin-Viewer", "velorin-viewer")},
      {{"velorin-viewer", "0.19.0", "linux-aarch64"}, "0.19.0", m::fremdePlattform("linux-aarch64", "linux-x86_64")},
      {{"velorin-studio", "0.17.0", "windows-x86_64"}, "99.0.0", m::fremdesProgramm("velorin-studio", "velorin-viewer")},
      {{"velorin-viewer", "0.17.0", "windows-x86_64"}, "99.0.0", m::fremdePlattform("windows-x86_64", "linux-x86_64")},
  };
  for (const auto& f : faelle) {
    // Apart from the signed fields, the arguments are plain texts in a fixed order: own program,
    // own platform, manifest version, running version. Swapping two of them would still compile.
    const auto ok = vl::fassungFreigeben(f.signiert, "velorin-viewer", "linux-x86_64", f.manifest, "0.18.0");
    SCOPED_TRACE(f.signiert.programm + " " + f.signiert.version + " " + f.signiert.plattform + " / " + f.manifest);
    if (f.meldung.empty()) {
      EXPECT_TRUE(ok) << ok.error();
    } else {
      ASSERT_FALSE(ok);
      EXPECT_EQ(ok.error(), f.meldung);
    }
  }
}

}  // namespace
