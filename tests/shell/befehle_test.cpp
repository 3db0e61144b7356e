// befehle_test.cpp – die Befehlstabelle: genaue Namen, Argumente, Meldungen bei allem anderen.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <map>
#include <optional>

#include "befehle.hpp"
#include "dokument_befehl.hpp"
#include "update_befehle.hpp"
#include "../kern/temp_ordner.hpp"
#include "../kern/zip_bau.hpp"
#include "datei_quelle.hpp"

namespace vl::shell {
namespace {

// Sends JSON messages through the command table and checks the exact answer or error text, with
// dialog, background work, environment and open project replaced by TestDienste. Its functions
// capture the test object, so a test can build the table once and then change dialogAntwort,
// umgebung or projekt; the next call sees the new values. The object must therefore outlive the
// Befehle built from it. Dialog answers and work run inside the call, which lets aufrufen hand the
// answer back as a return value.
Ergebnis<std::string> aufrufen(const Befehle& befehle, const std::string& nachricht) {
  std::optional<Ergebnis<std::string>> ergebnis;
  // The callback writes to a local by reference, so the answer has to arrive before ausfuehren
  // returns.
  befehle.ausfuehren(nachricht, [&](Ergebnis<std::string> e) { ergebnis = std::move(e); });
  // A command that never answers becomes an ordinary error, so the test fails with a text instead
  // of reading an empty optional.
  if (!ergebnis) return fehler("keine Antwort");
  return *ergebnis;
}

// Dienste ohne Fenstersystem: der Dialog antwortet, was der Test vorgibt; Arbeit läuft sofort.
struct TestDienste {
  std::optional<std::string> dialogAntwort;
  std::vector<SpeicherDialog> dialoge;
  std::map<std::string, std::string> umgebung;
  std::shared_ptr<const Projekt> projekt;

  DokumentDienste dienste() {
    return DokumentDienste{
        [this](const SpeicherDialog& d, std::function<void(std::optional<std::string>)> fertig) {
          // Recorded before answering, so a cancelled dialog counts in dialoge as well.
          dialoge.push_back(d);
          fertig(dialogAntwort);
        },
        [](std::function<void()> f) { f(); },
        [this] { return projekt; },
        [this](const char* name) -> std::optional<std::string> {
          const auto it = umgebung.find(name);
          // A variable that is not set yields nullopt, which stays distinct from one set to an
          // empty text.
          return it == umgebung.end() ? std::nullopt : std::optional<std::string>(it->second);
        }};
  }
};

// Aktualisierung ohne Server und ohne Umgebung; ihre Befehle prüft update_befehle_test.cpp.
UpdateDienste ohneUpdateServer() {
  // Static because UpdateDienste keeps a pointer to it beyond this function; all tables built in
  // this process share the one UpdatePlatz.
  static UpdatePlatz platz;
  UpdateDienste d;
  d.platz = &platz;
  d.hintergrund = [](std::function<void()> f) { f(); };
  d.umgebung = [](const char*) { return std::optional<std::string>(); };
  return d;
}

TEST(Befehle, UnbekannteUndUngueltigeNachrichten) {
  TestDienste t;
  const Befehle befehle(befehlsTabelle(t.dienste(), ohneUpdateServer()));
  // Three stages of refusal: a known command with missing, wrongly typed or misnamed arguments
  // names what it needs; a well-formed message with an unknown name, even an empty one, gets that
  // name echoed; text that is no JSON, an array, or a name that is not a string counts as an
  // invalid message.
  const std::pair<std::string, std::string> faelle[] = {
      {R"({"name":"vl_dokument_speichern","args":{"eintrag":"a.pdf"}})",
       "vl_dokument_speichern braucht die Textargumente eintrag und name"},
      {R"({"name":"vl_dokument_speichern","args":{"eintrag":"a.pdf","name":5}})",
       "vl_dokument_speichern braucht die Textargumente eintrag und name"},
      {R"({"name":"vl_tabelle_speichern","args":{"name":"a.csv"}})",
       "vl_tabelle_speichern braucht die Textargumente text und name"},
      {R"({"name":"vl_tabelle_speichern","args":{"eintrag":"a.pdf","name":"a.csv"}})",
       "vl_tabelle_speichern braucht die Textargumente text und name"},
      {R"({"name":"vl_update_pruefen","args":{}})", "Keine Verbindung zum Update-Server (kein Update-Server eingestellt)."},
      {R"({"name":"vl_update_installieren"})", "Es liegt kein Update bereit – bitte das Programm neu starten."},
      {R"({"name":"vl_update"})", "Unbekannter Befehl: vl_update"},
      {R"({"name":"","args":null})", "Unbekannter Befehl: "},
      {R"({"name":"alert"})", "Unbekannter Befehl: alert"},
      {"kein JSON", "Ungültige Befehlsnachricht"},
      {R"(["vl_update_stand"])", "Ungültige Befehlsnachricht"},
      {R"({"name":7})", "Ungültige Befehlsnachricht"},
      {"", "Ungültige Befehlsnachricht"},
  };
  for (const auto& [nachricht, meldung] : faelle) {
    const auto e = aufrufen(befehle, nachricht);
    // ASSERT rather than EXPECT, because error() may not be read from a result that holds a value.
    ASSERT_FALSE(e) << nachricht;
    EXPECT_EQ(e.error(), meldung) << nachricht;
  }
  // The counterpart to the refusals: the same table answers a valid command, and the failed update
  // calls before it have left both counters at 0.
  const auto stand = aufrufen(befehle, R"({"name":"vl_update_stand"})");
  ASSERT_TRUE(stand) << stand.error();
  EXPECT_EQ(*stand, R"({"geladen":0,"gesamt":0})");
}

TEST(Befehle, NameGenauUndArgumenteWeitergereicht) {
  nlohmann::json gesehen;
  const Befehle befehle({{"vl_echo", [&](const nlohmann::json& args, BefehlsAntworter antwort) {
                            gesehen = args;
                            // The answer is JSON text, not a JSON object; the nested braces build
                            // an object with the single key zurueck.
                            antwort(nlohmann::json{{"zurueck", args}}.dump());
                          }}});
  const auto e = aufrufen(befehle, R"({"name":"vl_echo","args":{"a":1}})");
  ASSERT_TRUE(e) << e.error();
  EXPECT_EQ(*e, R"({"zurueck":{"a":1}})");
  EXPECT_EQ(gesehen, nlohmann::json({{"a", 1}}));

  // Names are compared byte for byte: neither other case nor a trailing space finds vl_echo.
  EXPECT_EQ(aufrufen(befehle, R"({"name":"VL_ECHO"})").error(), "Unbekannter Befehl: VL_ECHO");
  EXPECT_EQ(aufrufen(befehle, R"({"name":"vl_echo "})").error(), "Unbekannter Befehl: vl_echo ");
  ASSERT_TRUE(aufrufen(befehle, R"({"name":"vl_echo"})"));
  // gesehen still held {"a":1} from the first call, so null proves that the handler ran and that
  // missing args reach it as JSON null.
  EXPECT_TRUE(gesehen.is_null());
}

TEST(Befehle, DokumentSpeichernWaehltZielUndMeldet) {
  TestDienste t;
  const Befehle befehle(befehlsTabelle(t.dienste(), ohneUpdateServer()));
  const std::string aufruf = R"({"name":"vl_dokument_speichern","args":{"eintrag":"doc/a.pdf","name":"Bericht: 3/4.PDF"}})";

  // Abgebrochen: null, und der Dialog bekam Titel, bereinigten Namen, Filter und Downloads.
  const vltest::TempOrdner home;
  // Downloads has to exist, since the dialog is given the folder only if it is there.
  std::filesystem::create_directories(home.pfad() / "Downloads");
  t.umgebung["HOME"] = home.pfad().string();
  const auto abbruch = aufrufen(befehle, aufruf);
  ASSERT_TRUE(abbruch) << abbruch.error();
  // Cancelling is a success whose JSON answer is null, not an error.
  EXPECT_EQ(*abbruch, "null");
  ASSERT_EQ(t.dialoge.size(), 1u);
  EXPECT_EQ(t.dialoge[0].titel, "Bericht speichern");
  // The colon and the slash each become an underscore, while the space and the upper-case ending
  // stay.
  EXPECT_EQ(t.dialoge[0].name, "Bericht_ 3_4.PDF");
  // The ending .PDF switches the filter on despite its upper case.
  EXPECT_TRUE(t.dialoge[0].pdfFilter);
  EXPECT_EQ(t.dialoge[0].ordner, (home.pfad() / "Downloads").string());
  // USERPROFILE geht HOME vor; ein Profil ohne Downloads lässt das System wählen.
  t.umgebung["USERPROFILE"] = "/gibt/es/nicht";
  ASSERT_TRUE(aufrufen(befehle, R"({"name":"vl_dokument_speichern","args":{"eintrag":"x","name":"liste.csv"}})"));
  // HOME still points to a profile with Downloads, yet the folder stays empty: USERPROFILE is not
  // skipped when its folder is missing.
  EXPECT_EQ(t.dialoge[1].ordner, "");
  EXPECT_FALSE(t.dialoge[1].pdfFilter);

  // Gewähltes Ziel ohne geöffnetes Projekt: die Meldung des Exports.
  t.dialogAntwort = (home.pfad() / "x.pdf").string();
  // t.projekt is still null here; the dialog has already been shown by the time this error comes,
  // which makes it the third one recorded.
  EXPECT_EQ(aufrufen(befehle, aufruf).error(), "Es ist keine Projektdatei geöffnet.");

  // Mit dem Testordner gibt es keinen Dialog; das Ziel ist Ordner + bereinigter Name.
  t.umgebung["VL_TEST_SPEICHERN_ORDNER"] = home.pfad().string();
  auto kaputt = std::make_shared<Projekt>();
  // The project carries an error in place of a directory, and the command passes that text on
  // unchanged.
  kaputt->ausgang = std::unexpected(std::string("Inhaltsverzeichnis beschädigt"));
  t.projekt = kaputt;
  EXPECT_EQ(aufrufen(befehle, aufruf).error(), "Inhaltsverzeichnis beschädigt");
  // Cancelled, liste.csv and chosen target make three; the call with the test folder added none.
  EXPECT_EQ(t.dialoge.size(), 3u);
}

// Die Tabelle kommt als Text der Seite und braucht kein Projekt; geschrieben wird genau dieser Text,
// über die Teildatei, die danach nicht mehr da ist.
TEST(Befehle, TabelleSpeichernSchreibtDenTextDerSeite) {
  TestDienste t;
  const Befehle befehle(befehlsTabelle(t.dienste(), ohneUpdateServer()));
  const vltest::TempOrdner home;
  std::filesystem::create_directories(home.pfad() / "Downloads");
  t.umgebung["HOME"] = home.pfad().string();
  // Byte order mark, CRLF, quotes and semicolons would reveal a text-mode write or any
  // re-encoding. The escape \xBF ends before the L because L is no hex digit.
  const std::string text = "\xEF\xBB\xBFLeitung;Station\r\n\"A;1\";\"3,15\"\r\n";
  const auto aufruf = [&](const std::string& name) {
    // dump() escapes quotes and line ends, so the text also has to survive the way through JSON.
    return nlohmann::json{{"name", "vl_tabelle_speichern"}, {"args", {{"text", text}, {"name", name}}}}.dump();
  };

  // Neither project nor dialog answer is set: the dialog still opens, and cancelling gives null.
  const auto abbruch = aufrufen(befehle, aufruf("Feststellungen S1/S2.csv"));
  ASSERT_TRUE(abbruch) << abbruch.error();
  EXPECT_EQ(*abbruch, "null");
  ASSERT_EQ(t.dialoge.size(), 1u);
  EXPECT_EQ(t.dialoge[0].titel, "Tabelle speichern");
  EXPECT_EQ(t.dialoge[0].name, "Feststellungen S1_S2.csv");
  EXPECT_FALSE(t.dialoge[0].pdfFilter);
  EXPECT_EQ(t.dialoge[0].ordner, (home.pfad() / "Downloads").string());

  // Vom Namen bleibt nichts: die Tabelle heißt Tabelle.csv, nicht wie ein Bericht.
  t.umgebung["VL_TEST_SPEICHERN_ORDNER"] = home.pfad().string();
  const auto gespeichert = aufrufen(befehle, aufruf(" . "));
  ASSERT_TRUE(gespeichert) << gespeichert.error();
  const auto ziel = home.pfad() / "Tabelle.csv";
  // The answer is the target path as a JSON string, quotes included.
  EXPECT_EQ(*gespeichert, nlohmann::json(ziel.string()).dump());
  std::ifstream datei(ziel, std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(datei), {}), text);
  // The partial file takes the target name with its ending replaced: Tabelle.csv is written by way
  // of Tabelle.vl-teil.
  EXPECT_FALSE(std::filesystem::exists(home.pfad() / "Tabelle.vl-teil"));
  EXPECT_EQ(t.dialoge.size(), 1u);

  // Ein Ziel, das nicht angelegt werden kann, meldet der Befehl wie beim Bericht.
  t.umgebung["VL_TEST_SPEICHERN_ORDNER"] = (home.pfad() / "fehlt").string();
  // The folder fehlt is never created, so this also pins down that saving does not create missing
  // folders.
  EXPECT_EQ(aufrufen(befehle, aufruf("a.csv")).error(),
            "Datei kann nicht angelegt werden (" + (home.pfad() / "fehlt" / "a.csv").string() +
                "): No such file or directory");
}

// Die Kopie läuft im Pool; was dort unerwartet bricht, lehnt den Befehl mit seiner
// Beschreibung ab. Ein Zielordner, dessen Name kein UTF-8 ist, ergibt einen Pfad mit U+FFFD.
TEST(Befehle, DokumentSpeichernBrichtNichtAb) {
  const vltest::TempOrdner tmp;
  const auto z = vltest::ZipBau().eintrag("doc/a.pdf", "%PDF-1.4").bauen();
  const auto container = tmp.pfad() / "p.vl3d";
  // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
  // file before dateiOeffnen reads it.
  std::ofstream(container, std::ios::binary)
      .write(reinterpret_cast<const char*>(z.bytes.data()), static_cast<std::streamsize>(z.bytes.size()));
  auto projekt = std::make_shared<Projekt>();
  auto v = dateiOeffnen(container.string());
  ASSERT_TRUE(v) << v.error();
  projekt->ausgang = std::shared_ptr<const Verzeichnis>(std::move(*v));
  // The literal is split because \xDFe would be read as one hex escape that is too large for a
  // char.
  const std::string latin1 = "Stra\xDF" "e";
  std::filesystem::create_directories(tmp.pfad() / latin1);

  struct Fall {
    const char* was;
    // A function instead of a finished pointer, so that a case can throw at the moment the command
    // asks for the project.
    std::function<std::shared_ptr<const Projekt>()> projekt;
    std::string ordner;
    Ergebnis<std::string> erwartet;
  };
  // A std::exception is reported with its what() text, and anything else thrown, here an int, as
  // Interner Fehler. In the third case the answer shows EF BF BD where the folder name has the
  // byte DF, since JSON text must be UTF-8.
  const Fall faelle[] = {
      {"Ausnahme", [] () -> std::shared_ptr<const Projekt> { throw std::runtime_error("Projektplatz gestört"); },
       tmp.pfad().string(), fehler("Projektplatz gestört")},
      {"fremde Ausnahme", [] () -> std::shared_ptr<const Projekt> { throw 7; }, tmp.pfad().string(),
       fehler("Interner Fehler")},
      {"Ordner nicht UTF-8", [projekt] { return projekt; }, (tmp.pfad() / latin1).string(),
       nlohmann::json((tmp.pfad() / "Stra\xEF\xBF\xBD" "e" / "a.pdf").string()).dump()},
  };
  for (const auto& f : faelle) {
    SCOPED_TRACE(f.was);
    TestDienste t;
    t.umgebung["VL_TEST_SPEICHERN_ORDNER"] = f.ordner;
    DokumentDienste d = t.dienste();
    // Replaces just the project source; dialog, background and environment remain those of
    // TestDienste.
    d.projekt = f.projekt;
    const Befehle befehle({dokumentSpeichernBefehl(d)});
    Ergebnis<std::string> e = fehler("keine Antwort");
    // The background function runs on the calling thread, so an exception escaping the work would
    // surface here.
    ASSERT_NO_THROW(e = aufrufen(befehle, R"({"name":"vl_dokument_speichern","args":{"eintrag":"doc/a.pdf","name":"a.pdf"}})"));
    EXPECT_EQ(e, f.erwartet);
  }
  // Opened with the raw byte DF: the file went to the real folder, and the replacement character
  // appears in the answer alone.
  std::ifstream gespeichert(tmp.pfad() / latin1 / "a.pdf", std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(gespeichert), {}), "%PDF-1.4");
}

}  // namespace
}  // namespace vl::shell
