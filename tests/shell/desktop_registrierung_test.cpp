// desktop_registrierung_test.cpp – Anmeldung beim Desktop des Benutzers: Exec-Zeile, geschriebene und
// wieder entfernte Dateien, Aufrufe der Cache-Programme; Fremdes im Datenordner bleibt unberührt.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <sstream>

#include "desktop_registrierung.hpp"
#include "temp_ordner.hpp"

namespace vl::shell {
namespace {

namespace fs = std::filesystem;

// Binary mode keeps the bytes as they are. A file that can't be opened gives an empty string and
// no error, so comparisons need an expected content that isn't empty.
std::string lesen(const fs::path& p) {
  std::ifstream ein(p, std::ios::binary);
  std::stringstream s;
  s << ein.rdbuf();
  return s.str();
}

// Alle Dateien unter `wurzel`, relativ, sortiert.
std::vector<std::string> baum(const fs::path& wurzel) {
  std::vector<std::string> aus;
  // Folders are listed as well, so an empty folder left behind is noticed. The result is sorted
  // because the order of the iterator isn't specified.
  for (const auto& e : fs::recursive_directory_iterator(wurzel)) aus.push_back(fs::relative(e.path(), wurzel).string());
  std::sort(aus.begin(), aus.end());
  return aus;
}

TEST(DesktopRegistrierung, ExecWertInAnfuehrungszeichen) {
  const struct {
    std::string pfad;
    std::string wert;
  } faelle[] = {
      {"/opt/velorin/velorin-viewer", R"("/opt/velorin/velorin-viewer")"},
      {"/home/anna/Mein Ordner ä/velorin-viewer", R"("/home/anna/Mein Ordner ä/velorin-viewer")"},
      {"/x/100%/v", R"("/x/100%%/v")"},
      {R"(/x/a"b/v)", R"("/x/a\\"b/v")"},
      {"/x/$HOME`/v", R"("/x/\\$HOME\\`/v")"},
      {R"(/x/a\b/v)", R"("/x/a\\\\b/v")"},
  };
  // Two layers of escaping add up. Inside the quotes a backslash goes before ", `, $ and \, and
  // then the desktop file format doubles each backslash: a"b becomes a\"b and then a\\"b, and a
  // single backslash ends up as four. A percent sign is doubled because it otherwise starts a
  // field code such as %u.
  for (const auto& f : faelle) {
    const auto w = execWert(f.pfad);
    ASSERT_TRUE(w) << w.error();
    EXPECT_EQ(*w, f.wert) << f.pfad;
  }
  EXPECT_EQ(execWert("/x/\xe4/v").error(), "Der Programmpfad ist kein gültiges UTF-8: /x/\xef\xbf\xbd/v");
  // A line break would end the Exec line early and turn the rest of the path into a line of its
  // own, so such a path is refused.
  EXPECT_EQ(execWert("/x/a\nb").error(), "Der Programmpfad enthält Steuerzeichen: /x/a\nb");
}

TEST(DesktopRegistrierung, EingebetteterEintragMitEigenemProgramm) {
  const auto d = eingebetteteDesktopDateien();
  // The line breaks on both sides make the search match a whole line and not a part of a longer
  // one.
  EXPECT_NE(d.desktopEintrag.find("\nExec=velorin-viewer %u\n"), std::string_view::npos);
  EXPECT_NE(d.desktopEintrag.find("\nMimeType=application/x-vl3d;x-scheme-handler/velorin;\n"), std::string_view::npos);
  EXPECT_NE(d.mimeTyp.find(R"(<glob pattern="*.vl3d"/>)"), std::string_view::npos);

  const auto eintrag = desktopEintragFuer(d.desktopEintrag, "/home/anna/Mein Ordner/velorin-viewer");
  ASSERT_TRUE(eintrag);
  EXPECT_NE(eintrag->find("\nExec=\"/home/anna/Mein Ordner/velorin-viewer\" %u\n"), std::string::npos);
  EXPECT_EQ(eintrag->find("Exec=velorin-viewer"), std::string::npos);
  // Alles andere bleibt Zeile für Zeile wie im Paket.
  std::string ohneExec(d.desktopEintrag);
  // 22 is the length of "Exec=velorin-viewer %u": 5 for the key with its equals sign, 14 for the
  // program and 3 for the blank and %u. If the embedded line changes, this number must change with
  // it.
  ohneExec.replace(ohneExec.find("Exec=velorin-viewer %u"), 22, "Exec=\"/home/anna/Mein Ordner/velorin-viewer\" %u");
  EXPECT_EQ(*eintrag, ohneExec);
  // Without an Exec line to replace there is no result, so a template that doesn't fit can't lead
  // to an entry for the wrong program.
  EXPECT_FALSE(desktopEintragFuer("[Desktop Entry]\nName=x\n", "/a"));
}

TEST(DesktopRegistrierung, AnmeldenUndAbmeldenHinterlassenNurFremdes) {
  vltest::TempOrdner tmp;
  const fs::path daten = tmp.pfad() / "daten";
  DesktopDateien d = eingebetteteDesktopDateien();
  // A few bytes are enough, as the symbols are written unchanged and not read as images. The two
  // sizes show that each gets its own folder.
  d.symbole = {{16, Bytes{1, 2, 3}}, {256, Bytes{4, 5}}};
  std::vector<std::vector<std::string>> aufrufe;
  // Records the calls and reports exit code 0, so the test starts no program and doesn't touch the
  // caches of the machine.
  const ProgrammAufruf aufruf = [&](const std::vector<std::string>& a) -> std::optional<int> {
    aufrufe.push_back(a);
    return 0;
  };
  std::vector<std::string> zeilen;
  const Ausgabe ausgabe = [&](const std::string& z) { zeilen.push_back(z); };

  ASSERT_TRUE(registrieren(daten.string(), "/opt/v/velorin-viewer", d, aufruf, ausgabe));
  EXPECT_EQ(baum(daten), (std::vector<std::string>{
                             "applications", "applications/de.velorin.Viewer.desktop", "icons", "icons/hicolor",
                             "icons/hicolor/16x16", "icons/hicolor/16x16/apps", "icons/hicolor/16x16/apps/de.velorin.Viewer.png",
                             "icons/hicolor/256x256", "icons/hicolor/256x256/apps",
                             "icons/hicolor/256x256/apps/de.velorin.Viewer.png", "mime", "mime/packages",
                             "mime/packages/velorin-viewer.xml"}));
  EXPECT_EQ(lesen(daten / "mime/packages/velorin-viewer.xml"), d.mimeTyp);
  EXPECT_EQ(lesen(daten / "icons/hicolor/256x256/apps/de.velorin.Viewer.png"), "\x04\x05");
  EXPECT_NE(lesen(daten / "applications/de.velorin.Viewer.desktop").find("Exec=\"/opt/v/velorin-viewer\" %u"), std::string::npos);
  // Each program gets the folder in which it keeps its cache. For the MIME types this is mime
  // itself, not the packages folder with the written file.
  EXPECT_EQ(aufrufe, (std::vector<std::vector<std::string>>{
                         {"update-desktop-database", "-q", (daten / "applications").string()},
                         {"update-mime-database", (daten / "mime").string()}}));
  EXPECT_EQ(zeilen.front(), "Geschrieben: " + (daten / "applications/de.velorin.Viewer.desktop").string());
  EXPECT_EQ(zeilen.back(), "Cache erneuert: " + (daten / "mime").string());

  // Was die Caches schreiben und was anderen gehört, liegt daneben.
  std::ofstream(daten / "applications/mimeinfo.cache") << "[MIME Cache]\n";
  std::ofstream(daten / "mime/mime.cache") << "x";
  // The folder already exists from the registration, which create_directories accepts without an
  // error.
  fs::create_directories(daten / "icons/hicolor/16x16/apps");
  std::ofstream(daten / "icons/hicolor/16x16/apps/fremd.png") << "x";
  aufrufe.clear();
  zeilen.clear();
  ASSERT_TRUE(abmelden(daten.string(), aufruf, ausgabe));
  // 16x16 stays because fremd.png lies in it, while the emptied 256x256 disappears. applications
  // and mime are gone as well although cache files were added there, so these don't keep the
  // folders alive.
  EXPECT_EQ(baum(daten), (std::vector<std::string>{"icons", "icons/hicolor", "icons/hicolor/16x16",
                                                   "icons/hicolor/16x16/apps", "icons/hicolor/16x16/apps/fremd.png"}));
  EXPECT_EQ(aufrufe.size(), 2u);
  EXPECT_EQ(zeilen.size(), 4u + 2u);  // vier Dateien, zwei Caches

  // Ein zweites Abmelden findet nichts und ruft nichts auf.
  aufrufe.clear();
  zeilen.clear();
  // Finding nothing is a success too, with a single line as notice, so signing off can be
  // repeated.
  ASSERT_TRUE(abmelden(daten.string(), aufruf, ausgabe));
  EXPECT_TRUE(aufrufe.empty());
  EXPECT_EQ(zeilen, (std::vector<std::string>{"Nichts zu entfernen: Velorin Viewer war in " + daten.string() +
                                              " nicht angemeldet"}));
}

TEST(DesktopRegistrierung, FehlendeCacheProgrammeSindHinweise) {
  vltest::TempOrdner tmp;
  std::vector<std::string> zeilen;
  const auto ok = registrieren(tmp.pfad().string(), "/v", eingebetteteDesktopDateien(),
                               [](const std::vector<std::string>& a) -> std::optional<int> {
                                 // No value means that the program is missing, a number is its
                                 // exit code. Neither undoes the registration, because the files
                                 // are already written; both lead to a hint.
                                 if (a[0] == "update-desktop-database") return std::nullopt;
                                 return 2;
                               },
                               [&](const std::string& z) { zeilen.push_back(z); });
  ASSERT_TRUE(ok);
  // The desktop cache is handled before the MIME cache, so its hint is the second to last line.
  EXPECT_EQ(zeilen[zeilen.size() - 2], "Hinweis: update-desktop-database fehlt, der Cache in " +
                                           (tmp.pfad() / "applications").string() + " bleibt alt");
  EXPECT_EQ(zeilen.back(), "Hinweis: update-mime-database endete mit 2 für " + (tmp.pfad() / "mime").string());
}

TEST(DesktopRegistrierung, DatenOrdnerDesBenutzers) {
  const auto mit = [](std::map<std::string, std::string> werte) {
    // The returned function holds its own copy of the map, because the parameter is gone by the
    // time the lookup runs.
    return [werte](const char* n) -> std::optional<std::string> {
      const auto it = werte.find(n);
      return it == werte.end() ? std::nullopt : std::optional<std::string>(it->second);
    };
  };
  EXPECT_EQ(*datenOrdnerDesBenutzers(mit({{"XDG_DATA_HOME", "/d"}, {"HOME", "/h"}})), "/d");
  // A relative XDG_DATA_HOME is ignored as if it weren't set, and HOME with .local/share takes its
  // place. If neither helps, the result is an error and not a guessed folder.
  EXPECT_EQ(*datenOrdnerDesBenutzers(mit({{"XDG_DATA_HOME", "relativ"}, {"HOME", "/h"}})), "/h/.local/share");
  EXPECT_EQ(*datenOrdnerDesBenutzers(mit({{"HOME", "/h"}})), "/h/.local/share");
  EXPECT_EQ(datenOrdnerDesBenutzers(mit({})).error(), "Weder XDG_DATA_HOME noch HOME nennen einen absoluten Ordner");
}

}  // namespace
}  // namespace vl::shell
