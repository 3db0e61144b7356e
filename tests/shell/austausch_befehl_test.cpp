// Import gewählter Austauschdateien über die Brücke: nur Namen, die der Nutzer gab, Zeilen des
// Fortschritts, ein Import zur Zeit, die Meldung des Imports als Ablehnung.
#include <gtest/gtest.h>

#include <deque>
#include <filesystem>

#include "austausch_befehl.hpp"
#include "austausch_wahl.hpp"

namespace vl::shell {
namespace {

// Checks that the page can open just those files the user chose or dropped, first on AustauschWahl
// alone and then through the commands it sends as JSON. AustauschWahl keeps the paths of the last
// choice, and the commands turn names into paths and hand the work to a runner. In the fixture
// that runner is a queue, and the import is a function that records its paths and plays back
// prepared lines. So a test calls rufen, may look at the state while the work waits, and then runs
// hintergrundAusfuehren to receive the answer.
TEST(AustauschWahl, NurGewaehlteDateinamenJeEinmal) {
  AustauschWahl wahl;
  // Two of the paths end in the same file name, which the cases with Kanal.xml need.
  wahl.merken({"/daten/Nord/Kanal.xml", "/daten/Nord/Stamm.xml", "/daten/Süd/Kanal.xml"});
  struct Fall {
    std::vector<std::string> namen;
    std::vector<std::string> pfade;  // leer: abgelehnt mit `meldung`
    std::string meldung;
  };
  const std::string nicht = meldung::kNichtGewaehlt;
  const Fall faelle[] = {
      {{"Stamm.xml"}, {"/daten/Nord/Stamm.xml"}, ""},
      {{"Stamm.xml", "Kanal.xml"}, {"/daten/Nord/Stamm.xml", "/daten/Nord/Kanal.xml"}, ""},
      // Zwei gleichnamige Dateien aus zwei Ordnern: jeder Name nimmt einen Pfad.
      {{"Kanal.xml", "Kanal.xml"}, {"/daten/Nord/Kanal.xml", "/daten/Süd/Kanal.xml"}, ""},
      {{"Kanal.xml", "Kanal.xml", "Kanal.xml"}, {}, nicht + "Kanal.xml"},
      {{"Andere.xml"}, {}, nicht + "Andere.xml"},
      {{"Stamm.xml", "passwd"}, {}, nicht + "passwd"},
      // Ein Pfad ist kein Dateiname, auch wenn er auf eine gewählte Datei zeigt.
      {{"/daten/Nord/Stamm.xml"}, {}, nicht + "/daten/Nord/Stamm.xml"},
      {{"../Nord/Stamm.xml"}, {}, nicht + "../Nord/Stamm.xml"},
      {{"Nord"}, {}, nicht + "Nord"},
      {{""}, {}, nicht},
      {{}, {}, meldung::kKeineAustauschdatei},
  };
  for (const auto& f : faelle) {
    SCOPED_TRACE(testing::PrintToString(f.namen));
    // The table shares one choice, so a call must not use it up: Stamm.xml is found again in the
    // second case. A path counts as taken just within a single call.
    const auto pfade = wahl.pfadeZu(f.namen);
    if (f.pfade.empty()) {
      ASSERT_FALSE(pfade);
      EXPECT_EQ(pfade.error(), f.meldung);
    } else {
      ASSERT_TRUE(pfade) << pfade.error();
      // The paths follow the order of the names asked for, not the order of the choice.
      EXPECT_EQ(*pfade, f.pfade);
    }
  }

  // Die nächste Wahl ersetzt die vorige; ein abgebrochener Dialog lässt nichts zu.
  wahl.merken({"/anders/Zustand.xml"});
  // Stamm.xml was allowed until the line above, so the new choice has replaced the old one and not
  // added to it.
  EXPECT_FALSE(wahl.pfadeZu({"Stamm.xml"}));
  EXPECT_TRUE(wahl.pfadeZu({"Zustand.xml"}));
  wahl.merken({});
  ASSERT_FALSE(wahl.pfadeZu({"Zustand.xml"}));
  EXPECT_EQ(wahl.pfadeZu({"Zustand.xml"}).error(), nicht + "Zustand.xml");
}

class AustauschBefehle : public ::testing::Test {
 protected:
  // The functions keep this and a pointer to wahl_, so what a test changes later in the choice,
  // the lines or the result applies to the next import.
  AustauschBefehle()
      : befehle_(austauschBefehle({&wahl_, [this](std::function<void()> f) { warteschlange_.push_back(std::move(f)); },
                                   [this](const std::vector<std::string>& pfade, const ImportZeile& zeile) {
                                     // Recorded before anything else, so geoeffnet_ shows how
                                     // often and with which paths the import was called.
                                     geoeffnet_.push_back(pfade);
                                     for (const auto& z : zeilen_) zeile(z);
                                     return ausgang_;
                                   },
                                   // Am Inhalt erkannt; hier steht der Inhalt im Namen.
                                   [](const std::string& pfad) { return pfad.find("austausch") != std::string::npos; },
                                   [this](const std::string& pfad, const ImportZeile& zeile) -> Ergebnis<std::string> {
                                     // The prefix distinguishes opening a single project from an
                                     // import, since both are recorded in the same list.
                                     geoeffnet_.push_back({"Datei " + pfad});
                                     zeile("Öffne " + pfad);
                                     return std::filesystem::path(pfad).filename().string();
                                   }})) {}

  // Ruft den Befehl; die Antwort steht danach in `antwort`, sobald die Hintergrundarbeit lief.
  void rufen(const std::string& nachricht, std::optional<Ergebnis<std::string>>& antwort) {
    // Clears an earlier answer, so a test cannot mistake it for the new one.
    antwort.reset();
    // The callback keeps a reference, so the caller's variable has to live until the queue has
    // been run.
    befehle_.ausfuehren(nachricht, [&antwort](Ergebnis<std::string> e) { antwort = std::move(e); });
  }
  // Asks for the progress lines from index ab on. The answer comes at once and does not pass
  // through the queue, so this also works while an import waits.
  nlohmann::json stand(std::size_t ab) {
    std::optional<Ergebnis<std::string>> a;
    rufen(R"({"name":"vl_austausch_stand","args":{"ab":)" + std::to_string(ab) + "}}", a);
    EXPECT_TRUE(a && *a);
    return nlohmann::json::parse(**a);
  }
  void hintergrundAusfuehren() {
    while (!warteschlange_.empty()) {
      auto f = std::move(warteschlange_.front());
      // The job is removed before it runs, so it may add further jobs without upsetting the queue.
      warteschlange_.pop_front();
      f();
    }
  }

  AustauschWahl wahl_;
  std::deque<std::function<void()>> warteschlange_;
  std::vector<std::vector<std::string>> geoeffnet_;
  std::vector<std::string> zeilen_{"Import: wandle /d/Zustand.xml in ein Projekt um", "Import: Haltungen: 2"};
  Ergebnis<std::string> ausgang_ = std::string("Zustand.xml");
  // Declared last, since its functions use the members above.
  Befehle befehle_;
};

TEST_F(AustauschBefehle, ImportiertNurGewaehlteDateienMitFortschritt) {
  std::optional<Ergebnis<std::string>> antwort;
  // Nichts gewählt: abgelehnt, bevor etwas importiert wird.
  rufen(R"({"name":"vl_austausch_oeffnen","args":{"namen":["Zustand.xml"]}})", antwort);
  ASSERT_TRUE(antwort && !*antwort);
  EXPECT_EQ(antwort->error(), std::string(meldung::kNichtGewaehlt) + "Zustand.xml");
  // Missing arguments, a string in place of a list, a number in the list and an empty list get the
  // same message as choosing nothing.
  for (const char* args : {"null", R"({"namen":"Zustand.xml"})", R"({"namen":[1]})", R"({"namen":[]})"}) {
    rufen(std::string(R"({"name":"vl_austausch_oeffnen","args":)") + args + "}", antwort);
    ASSERT_TRUE(antwort && !*antwort) << args;
    EXPECT_EQ(antwort->error(), meldung::kKeineAustauschdatei) << args;
  }
  // The rejections above were answered directly and left no work behind.
  EXPECT_TRUE(warteschlange_.empty());

  wahl_.merken({"/d/Stamm.xml", "/d/Zustand.xml"});
  rufen(R"({"name":"vl_austausch_oeffnen","args":{"namen":["Zustand.xml","Stamm.xml"]}})", antwort);
  EXPECT_FALSE(antwort);  // die Arbeit wartet im Hintergrund
  // The import counts as running from its acceptance, even though its job has not started. That
  // closes the gap in which a second one could slip in.
  EXPECT_EQ(stand(0), nlohmann::json({{"zeilen", nlohmann::json::array()}, {"bis", 0}, {"laeuft", true}}));
  // Ein zweiter Import, solange einer läuft, wird abgelehnt.
  std::optional<Ergebnis<std::string>> zweite;
  rufen(R"({"name":"vl_austausch_oeffnen","args":{"namen":["Stamm.xml"]}})", zweite);
  ASSERT_TRUE(zweite && !*zweite);
  EXPECT_EQ(zweite->error(), meldung::kImportLaeuft);

  hintergrundAusfuehren();
  ASSERT_TRUE(antwort && *antwort) << antwort->error();
  EXPECT_EQ(nlohmann::json::parse(**antwort), nlohmann::json({{"name", "Zustand.xml"}}));
  // A single entry shows that the rejected second import was not run later. The order is that of
  // the page's names, not of the choice.
  EXPECT_EQ(geoeffnet_, (std::vector<std::vector<std::string>>{{"/d/Zustand.xml", "/d/Stamm.xml"}}));
  EXPECT_EQ(stand(0), nlohmann::json({{"zeilen", zeilen_}, {"bis", 2}, {"laeuft", false}}));
  // With 2 lines, ab = 1 gives the second one. bis is the total, so the page can pass it as the
  // next ab.
  EXPECT_EQ(stand(1), nlohmann::json({{"zeilen", {zeilen_[1]}}, {"bis", 2}, {"laeuft", false}}));
  // A start beyond the end gives an empty list and the true total, not an error.
  EXPECT_EQ(stand(9), nlohmann::json({{"zeilen", nlohmann::json::array()}, {"bis", 2}, {"laeuft", false}}));
}

TEST_F(AustauschBefehle, MeldungDesImportsUndAusnahmeBeendenDenImport) {
  wahl_.merken({"/d/kaputt.xml"});
  std::optional<Ergebnis<std::string>> antwort;
  // Set before the queue runs, because the import reads the result at that moment.
  ausgang_ = fehler("/d/kaputt.xml: XML-Fehler in Zeile 3");
  rufen(R"({"name":"vl_austausch_oeffnen","args":{"namen":["kaputt.xml"]}})", antwort);
  hintergrundAusfuehren();
  ASSERT_TRUE(antwort && !*antwort);
  EXPECT_EQ(antwort->error(), "/d/kaputt.xml: XML-Fehler in Zeile 3");
  EXPECT_EQ(stand(0)["laeuft"], false);

  // Eine Ausnahme lehnt mit ihrer Beschreibung ab, und der nächste Import darf beginnen.
  zeilen_.clear();
  // The runner calls the job at once, so the exception arises inside ausfuehren and must not leave
  // it. The last two functions stay empty because this command does not need them here.
  const auto werfen = austauschBefehle({&wahl_, [](std::function<void()> f) { f(); },
                                        [](const std::vector<std::string>&, const ImportZeile&) -> Ergebnis<std::string> {
                                          throw std::runtime_error("Datenträger voll");
                                        },
                                        {}, {}});
  const Befehle b(werfen);
  // The second round is the real check: had the exception left the import marked as running, the
  // answer would be kImportLaeuft.
  for (int i = 0; i < 2; ++i) {
    antwort.reset();
    b.ausfuehren(R"({"name":"vl_austausch_oeffnen","args":{"namen":["kaputt.xml"]}})",
                 [&antwort](Ergebnis<std::string> e) { antwort = std::move(e); });
    ASSERT_TRUE(antwort && !*antwort);
    EXPECT_EQ(antwort->error(), "Interner Fehler: Datenträger voll");
  }
}

// Die Seite nennt bei einer Ablage nichts: geöffnet wird, was zuletzt abgelegt wurde, sortiert nach dem Inhalt.
TEST_F(AustauschBefehle, AblageOeffnetDieZuletztAbgelegtenDateien) {
  // The message names the other file first and then the exchange files in the order they were
  // dropped, although the project lies between them in the case below.
  const std::string mischung = std::string(meldung::kMischung) + "„netz.vl3d“. Bitte „a_austausch.xml“, " +
                               "„b_austausch.dat“ ohne die anderen Dateien öffnen.";
  struct Fall {
    std::vector<std::string> abgelegt;
    std::vector<std::string> geoeffnet;  // leer: abgelehnt mit `meldung`
    // Stays null for the rejected cases, where it is not compared.
    nlohmann::json antwort;
    std::string meldung;
  };
  const Fall faelle[] = {
      {{"/d/a_austausch.xml", "/d/b_austausch.dat"}, {"/d/a_austausch.xml", "/d/b_austausch.dat"},
       {{"name", "Zustand.xml"}, {"art", "austausch"}}, ""},
      {{"/d/netz.vl3d"}, {"Datei /d/netz.vl3d"}, {{"name", "netz.vl3d"}, {"art", "projekt"}}, ""},
      // Mehrere andere Dateien: die erste, wie eine Wahl im Dateifeld.
      {{"/d/netz.vl3d", "/d/alt.vl3d"}, {"Datei /d/netz.vl3d"}, {{"name", "netz.vl3d"}, {"art", "projekt"}}, ""},
      {{"/d/a_austausch.xml", "/d/netz.vl3d", "/d/b_austausch.dat"}, {}, nullptr, mischung},
      {{}, {}, nullptr, meldung::kNichtsAbgelegt},
  };
  for (const auto& f : faelle) {
    SCOPED_TRACE(testing::PrintToString(f.abgelegt));
    wahl_.merken(f.abgelegt);
    // Emptied for each case, so the comparison below sees just this call.
    geoeffnet_.clear();
    std::optional<Ergebnis<std::string>> antwort;
    // The name passed here is in none of the drops. Results that depend on the drop alone show
    // that the command ignores it.
    rufen(R"({"name":"vl_ablage_oeffnen","args":{"namen":["/etc/passwd"]}})", antwort);
    hintergrundAusfuehren();
    ASSERT_TRUE(antwort);
    if (f.geoeffnet.empty()) {
      ASSERT_FALSE(*antwort);
      EXPECT_EQ(antwort->error(), f.meldung);
      // A mixed drop is rejected as a whole; its exchange files are not opened either.
      EXPECT_TRUE(geoeffnet_.empty());
    } else {
      ASSERT_TRUE(*antwort) << antwort->error();
      EXPECT_EQ(nlohmann::json::parse(**antwort), f.antwort);
      EXPECT_EQ(geoeffnet_, std::vector<std::vector<std::string>>{f.geoeffnet});
      EXPECT_EQ(stand(0)["laeuft"], false);
      // Progress lines are kept for a project as well as for an import, and the running mark is
      // gone in both cases.
      EXPECT_FALSE(stand(0)["zeilen"].empty());
    }
  }
}

}  // namespace
}  // namespace vl::shell
