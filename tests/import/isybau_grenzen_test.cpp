// Eingaben an den Grenzen des ISYBAU-Imports: nicht endliche Zahlen, Entitäten, Ziel gleich Eingabe,
// Schachtmaße; jeweils mit den echten Werkzeugen vl3d-import und vl-serve, wo es um ihr Ende geht.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <nlohmann/json.hpp>

#include "datei_quelle.hpp"
#include "isybau_beispiel.hpp"
#include "isybau_import.hpp"
#include "prozess.hpp"
#include "xml_strom.hpp"

namespace vl {
namespace {

namespace fs = std::filesystem;
using json = nlohmann::json;
using test::ausfuehren;
using test::schreibe;

// Two shafts 40 m apart along the Hochwert (5700100.2 to 5700140.2). `masse` goes into S2 alone,
// so a warning about dimensions can name no other shaft.
std::string schaechte(const std::string& masse = "") {
  return test::schacht("S2", 32512375.1, 5700100.2, "100.300", "97.700", "", masse) +
         test::schacht("S3", 32512375.1, 5700140.2, "100.100", "97.200");
}

// Eine Haltung H7 zwischen S2 und S3 mit einer Feststellung an Station 1,00 und der Länge `laenge`.
std::string netz(const std::string& laenge, const std::string& station = "1.00", const std::string& masse = "") {
  // The document carries no films, so with default arguments it is a plain net with a single
  // finding, and each test spoils exactly the value it passes in.
  return test::dokument(test::kNs2017, "2017-07", "UTF-8", "X", schaechte(masse),
                        test::inspektion("H7", "U", laenge, "S2", "S3", test::zustand(station, "", "BAB", "")));
}

// Errors are thrown because gtest's ASSERT macros need a void function; gtest reports the
// exception as a failure of the running test. The bytes at the entry's data offset go straight to
// the JSON parser, with no unpacking step in between.
json projektJson(const fs::path& vl3d) {
  auto v = dateiOeffnen(vl3d.string());
  if (!v) throw std::runtime_error(v.error());
  const Eintrag* e = (*v)->suche("project.json");
  if (!e) throw std::runtime_error("project.json fehlt");
  const auto b = (*v)->quelle->lesen(e->bekannterDatenOffset(), e->groesse);
  if (!b) throw std::runtime_error(b.error());
  return json::parse(b->begin(), b->end());
}

// Arbeitsordner, die ein Import in `tmp` liegen ließ.
std::vector<std::string> arbeitsordner(const fs::path& tmp) {
  // directory_iterator throws when `tmp` does not exist, so callers create the folder before they
  // start a tool. It looks at the top level only.
  std::vector<std::string> namen;
  for (const auto& e : fs::directory_iterator(tmp))
    if (e.path().filename().string().starts_with("vl-import-")) namen.push_back(e.path().filename().string());
  return namen;
}

// For use in shell command lines: single quotes keep spaces and special characters in the path
// literal. The path itself must not contain a single quote.
std::string inAnfuehrung(const fs::path& p) { return "'" + p.string() + "'"; }

TEST(IsybauDezimal, NurEndlicheZahlenZaehlen) {
  // The value alone cannot tell "abc" from "nan", since both give nullopt; the flag keeps
  // unreadable text apart from a number that is not finite.
  struct Fall {
    const char* text;
    std::optional<double> wert;
    bool nichtEndlich;
  };
  // 1e999 is well-formed but larger than the greatest double (about 1.8e308), so it counts as not
  // finite, like a literal "inf". "1,5" is unreadable because of the comma. The finite values are
  // exact in binary, which allows comparison with plain equality.
  const Fall faelle[] = {
      {"1.5", 1.5, false},       {"+2", 2.0, false},        {"-0.25", -0.25, false}, {"1e3", 1000.0, false},
      {"", std::nullopt, false}, {"abc", std::nullopt, false}, {"1,5", std::nullopt, false},
      {"nan", std::nullopt, true}, {"NaN", std::nullopt, true}, {"-nan", std::nullopt, true},
      {"inf", std::nullopt, true}, {"-inf", std::nullopt, true}, {"infinity", std::nullopt, true},
      {"1e999", std::nullopt, true}, {"-1e999", std::nullopt, true},
  };
  for (const auto& f : faelle) {
    SCOPED_TRACE(f.text);
    // Starts as the opposite of the expected flag, so the check below also fails if `dezimal`
    // leaves the flag untouched.
    bool nichtEndlich = !f.nichtEndlich;
    EXPECT_EQ(imp::dezimal(f.text, &nichtEndlich), f.wert);
    EXPECT_EQ(nichtEndlich, f.nichtEndlich);
  }
}

// Jedes nicht endliche Feld ist eine Warnung mit Objekt und Feld; das Feld gilt als fehlend, und
// das Projekt entsteht trotzdem.
TEST(IsybauZahlen, NichtEndlichIstWarnungUndFehlt) {
  // `warnung` is the full text of the first warning, `feststellungen` the number of findings that
  // survive. `filme` has a default so that cases without a film can leave it out.
  struct Fall {
    std::string name, stamm, zustaende, warnung;
    std::size_t feststellungen;
    std::string filme = "";
  };
  const std::string s2 = test::schacht("S2", 32512375.1, 5700100.2, "100.300", "97.700");
  const std::string s3 = test::schacht("S3", 32512375.1, 5700140.2, "100.100", "97.200");
  // S3 mit einem Rechtswert jenseits von double: ohne Lage, die Haltung liegt daher zwischen S2 und S4.
  std::string s3OhneLage = s3;
  // std::to_string writes six decimals (32512375.100000), and the search text must match what the
  // helper wrote. If it did not, find would return npos and replace would throw, so the case
  // cannot run unspoiled by accident.
  const std::string rechtswert = "<Rechtswert>" + std::to_string(32512375.1) + "<";
  s3OhneLage.replace(s3OhneLage.find(rechtswert), rechtswert.size(), "<Rechtswert>1e999<");
  // In "Stationen" two of three findings have no finite station and drop out, which leaves 1; the
  // third loses just its quantity. Repeats of a field are counted, not listed: "inf" and "-inf"
  // become „inf“ (2-mal). In "Film" the start has 400 digits, and the message shows the first 40
  // followed by an ellipsis.
  const Fall faelle[] = {
      {"Länge", s2 + s3, test::inspektion("H7", "U", "nan", "S2", "S3", test::zustand("1.00", "", "BAB", "")),
       "Inspektion H7: keine endliche Zahl in Inspektionslaenge „nan“ – als fehlend behandelt", 1},
      {"Stationen", s2 + s3,
       test::inspektion("H7", "U", "40.00", "S2", "S3",
                        test::zustand("inf", "", "BAB", "") + test::zustand("-inf", "", "BAB", "") +
                            test::zustand("2.00", "", "BAB", "<Quantifizierung1Numerisch>NaN</Quantifizierung1Numerisch>")),
       "Inspektion H7: keine endliche Zahl in Station „inf“ (2-mal), Quantifizierung1Numerisch „NaN“ – als fehlend "
       "behandelt",
       1},
      {"Koordinate", s2 + s3OhneLage + test::schacht("S4", 32512375.1, 5700140.2, "100.100", "97.200"),
       test::inspektion("H7", "U", "40.00", "S2", "S4", test::zustand("1.00", "", "BAB", "")),
       "Knoten S3: keine endliche Zahl in Rechtswert „1e999“ – als fehlend behandelt", 1},
      {"Film", s2 + s3, test::inspektion("H7", "U", "40.00", "S2", "S3", test::zustand("1.00", "<Frame>50</Frame>", "BAB", "")),
       "Film H7.MP4: keine endliche Zahl in fps „nan“, Start „" + std::string(40, '1') + "…“ – als fehlend behandelt", 1,
       test::film("H7.MP4", "<Frame><fps>nan</fps><Start>" + std::string(400, '1') + "e999</Start></Frame>", "", "H7")},
  };
  for (const auto& f : faelle) {
    SCOPED_TRACE(f.name);
    test::TempOrdner tmp;
    schreibe(tmp.pfad() / "a.xml", test::dokument(test::kNs2017, "2017-07", "UTF-8", "X", f.stamm, f.zustaende, f.filme));
    // No media folder and no progress callback: the import has to cope without either.
    const auto bericht = imp::austauschImportieren({{tmp.pfad() / "a.xml"}, std::nullopt, tmp.pfad() / "p.vl3d", {}});
    ASSERT_TRUE(bericht) << bericht.error();
    ASSERT_FALSE(bericht->warnungen.empty());
    // Only the first warning is compared, because others may follow, such as the note about a
    // missing media folder when the data name a film.
    EXPECT_EQ(bericht->warnungen.front(), f.warnung);
    EXPECT_EQ(bericht->feststellungen, f.feststellungen);
    const json p = projektJson(tmp.pfad() / "p.vl3d");
    // nlohmann::json writes NaN and infinity as null, so a value that slipped through would come
    // back here as null and fail is_number.
    for (const auto& l : p["leitungen"]) {
      EXPECT_TRUE(l["inspektionslaenge"].is_number()) << l.dump();
      for (const auto& fs : l["feststellungen"]) EXPECT_TRUE(fs["station"].is_number()) << fs.dump();
    }
  }
}

// Eine Länge nahe dem Rand von double ist endlich; auch gerundet bleibt sie eine Zahl.
TEST(IsybauZahlen, RiesigeLaengeBleibtZahl) {
  // 1.7e308 lies just below the double limit. Rounding by way of a multiplication, say by 100,
  // would overflow to infinity and end up as null in project.json.
  test::TempOrdner tmp;
  schreibe(tmp.pfad() / "a.xml", netz("1.7e308"));
  const auto bericht = imp::austauschImportieren({{tmp.pfad() / "a.xml"}, std::nullopt, tmp.pfad() / "p.vl3d", {}});
  ASSERT_TRUE(bericht) << bericht.error();
  EXPECT_EQ(projektJson(tmp.pfad() / "p.vl3d")["leitungen"][0]["inspektionslaenge"], 1.7e308);
}

// Das echte Werkzeug: keine Ausnahme beendet es (Exit 134), kein Arbeitsordner bleibt liegen.
TEST(IsybauWerkzeug, EndetMitMeldungUndRaeumtAuf) {
  test::TempOrdner tmp;
  // The tool gets a temporary folder of its own through TMPDIR, so whatever is found there
  // afterwards was left by this run and not by another process.
  const fs::path arbeit = tmp.pfad() / "tmp";
  fs::create_directories(arbeit);
  schreibe(tmp.pfad() / "nan.xml", netz("nan", "inf"));
  // Ends with "-o ", so the target has to be the next thing appended, then the input. The TMPDIR
  // assignment in front applies to this one command.
  const std::string vorne = "TMPDIR=" + inAnfuehrung(arbeit) + " " + VL3D_IMPORT + " -o ";

  const auto nan = ausfuehren(vorne + inAnfuehrung(tmp.pfad() / "p.vl3d") + " " + inAnfuehrung(tmp.pfad() / "nan.xml"));
  EXPECT_EQ(nan.exitCode, 0) << nan.err;
  // Both fields of the inspection share one warning line. The only finding has no finite station
  // and is lost, yet the run still counts as a success with exit code 0.
  EXPECT_NE(nan.err.find("Warnung: Inspektion H7: keine endliche Zahl in Inspektionslaenge „nan“, Station „inf“ – als "
                         "fehlend behandelt\n"),
            std::string::npos)
      << nan.err;
  EXPECT_TRUE(fs::exists(tmp.pfad() / "p.vl3d"));
  EXPECT_EQ(arbeitsordner(arbeit), std::vector<std::string>{});

  // Ohne Liegenschaftsbezeichnung heißt das Projekt wie das Ziel; ein Name, der kein UTF-8 ist, lässt
  // das Schreiben der project.json scheitern: eine Ausnahme mitten im Import, die als Meldung ankommt.
  std::string ohneName = netz("40.00");
  const std::string bezeichnung = "<Liegenschaftsbezeichnung>X</Liegenschaftsbezeichnung>";
  // Removes the whole name element, so the project name falls back to the target's file name,
  // which is what carries the bad byte into the JSON.
  schreibe(tmp.pfad() / "ohne_name.xml", ohneName.erase(ohneName.find(bezeichnung), bezeichnung.size()));
  // The byte 0xff occurs in no valid UTF-8 text, but a Linux file name may contain it. nlohmann's
  // dump throws on such a string by default.
  const fs::path kaputterName = tmp.pfad() / "\xff.vl3d";
  const auto ausnahme =
      ausfuehren(vorne + inAnfuehrung(kaputterName) + " " + inAnfuehrung(tmp.pfad() / "ohne_name.xml"));
  // An uncaught exception would abort the process, and the shell reports that as 128 + 6 = 134.
  // Exit code 1 shows that it was caught and turned into a message.
  EXPECT_EQ(ausnahme.exitCode, 1) << ausnahme.err;
  EXPECT_NE(ausnahme.err.find("\nInterner Fehler: "), std::string::npos) << ausnahme.err;
  EXPECT_FALSE(fs::exists(kaputterName));
  // The exception strikes in the middle of the import, so this checks that the work folder is also
  // removed on the way out of a failure.
  EXPECT_EQ(arbeitsordner(arbeit), std::vector<std::string>{});
}

// vl-serve wandelt die Datei im Hintergrund um: es läuft weiter, liefert das Projekt und nennt die Warnung.
TEST(IsybauWerkzeug, VlServeUeberstehtNichtEndlicheZahlen) {
  test::TempOrdner tmp;
  const fs::path arbeit = tmp.pfad() / "tmp", err = tmp.pfad() / "err.txt";
  fs::create_directories(arbeit);
  schreibe(tmp.pfad() / "daten" / "nan.xml", netz("nan", "inf"));
  {
    // `exec` replaces the shell with vl-serve, so the process held by `dienst` is the server
    // itself. The private cache folder rules out a result cached by an earlier run, and port 0
    // lets the system pick a free port, which the first output line then reveals.
    test::Dienst dienst({"/bin/sh", "-c",
                         "TMPDIR=" + inAnfuehrung(arbeit) + " XDG_CACHE_HOME=" + inAnfuehrung(tmp.pfad() / "cache") +
                             " exec " + VL_SERVE + " --port 0 " + inAnfuehrung(tmp.pfad() / "daten" / "nan.xml") +
                             " 2>" + inAnfuehrung(err)});
    ASSERT_TRUE(dienst.ersteZeile().starts_with("http://127.0.0.1:")) << test::dateiText(err);
    // curl appends the status code on a line of its own after the body, so one string shows both.
    // The time limit keeps a stuck conversion from hanging the test.
    const auto index = ausfuehren("curl -s --max-time 60 -w '\\n%{http_code}' '" + dienst.ersteZeile() + "vl/index'");
    EXPECT_TRUE(index.aus.ends_with("\n200")) << index.aus << test::dateiText(err);
    EXPECT_NE(index.aus.find(R"("name":"nan.xml")"), std::string::npos) << index.aus;
  }
  // Checked after the block has ended and `dienst` is destroyed, not while the server may still be
  // working in the folder.
  EXPECT_NE(test::dateiText(err).find("Import: Warnung: Inspektion H7: keine endliche Zahl in Inspektionslaenge"),
            std::string::npos)
      << test::dateiText(err);
  EXPECT_EQ(arbeitsordner(arbeit), std::vector<std::string>{});
}

// Eine DTD mit Entitäten wird abgelehnt, bevor eine ersetzt ist; ohne DTD oder ohne Entitäten darin
// wird gelesen wie immer.
TEST(IsybauEntitaeten, DeklarierteEntitaetenWerdenAbgelehnt) {
  test::TempOrdner tmp;
  const std::string dokument = netz("40.00");
  // The DOCTYPE has to stand before the root element; the + 1 puts it behind the line break that
  // precedes the root. The name is searched for after the insertion, because that shifts all later
  // positions.
  const auto mitDoctype = [&](const std::string& doctype, const std::string& name) {
    std::string s = dokument;
    s.insert(s.find("\n<Identifikation") + 1, doctype + "\n");
    const std::string marke = "<Liegenschaftsbezeichnung>X";
    s.replace(s.find(marke), marke.size(), "<Liegenschaftsbezeichnung>" + name);
    return s;
  };
  std::string tausendfach;
  // 5000 references to an entity of 100,000 characters would expand to 500 million characters,
  // from a file of little more than 100 kB.
  for (int i = 0; i < 5000; ++i) tausendfach += "&e;";
  struct Fall {
    std::string name, inhalt;
    bool abgelehnt;
  };
  // The declaration decides, not its size or use: one short entity is refused, and so is a
  // parameter entity that nothing refers to. A DTD without entities passes, because &amp; is
  // predefined and &#252; is a character reference (ü); neither needs a declaration.
  const Fall faelle[] = {
      {"vervielfacht.xml", mitDoctype("<!DOCTYPE Identifikation [<!ENTITY e \"" + std::string(100000, 'x') + "\">]>",
                                      tausendfach),
       true},
      {"eine.xml", mitDoctype("<!DOCTYPE Identifikation [<!ENTITY e \"Nord\">]>", "&e;"), true},
      {"parameter.xml", mitDoctype("<!DOCTYPE Identifikation [<!ENTITY % p \"\">]>", "X"), true},
      {"ohne_dtd.xml", dokument, false},
      {"dtd_ohne_entitaeten.xml",
       mitDoctype("<!DOCTYPE Identifikation [<!ELEMENT Identifikation ANY>]>", "Nord &amp; S&#252;d"), false},
  };
  for (const auto& f : faelle) {
    SCOPED_TRACE(f.name);
    const fs::path xml = tmp.pfad() / f.name, ziel = tmp.pfad() / (f.name + ".vl3d");
    schreibe(xml, f.inhalt);
    // Ohne Ablehnung bräuchte das Ersetzen Hunderte MB: die Grenzen lassen es dann scheitern statt warten.
    const auto lauf = ausfuehren("ulimit -v 1000000; timeout 60 " + std::string(VL3D_IMPORT) + " -o " +
                                 inAnfuehrung(ziel) + " " + inAnfuehrung(xml));
    if (f.abgelehnt) {
      EXPECT_EQ(lauf.exitCode, 1);
      // The first line of stderr is progress output and is cut off; the rest has to match
      // completely.
      EXPECT_EQ(lauf.err.substr(lauf.err.find('\n') + 1),
                xml.string() + " ist abgelehnt: seine DTD deklariert Entitäten (Austauschdateien brauchen keine, und "
                               "ihr Ersetzen kann das Dokument um ein Vielfaches vergrößern)\n");
      EXPECT_FALSE(fs::exists(ziel));
    } else {
      ASSERT_EQ(lauf.exitCode, 0) << lauf.err;
      EXPECT_EQ(projektJson(ziel)["name"], f.name == "ohne_dtd.xml" ? "X" : "Nord & Süd");
    }
  }
}

// Das Ziel darf keine der Eingaben sein, auch nicht über einen Verweis oder eine andere Schreibweise.
TEST(IsybauZiel, EingabeWirdNichtUeberschrieben) {
  test::TempOrdner tmp;
  const fs::path xml = tmp.pfad() / "export.xml";
  const std::string inhalt = netz("40.00");
  schreibe(xml, inhalt);
  fs::create_symlink(xml, tmp.pfad() / "verweis.xml");
  fs::create_directories(tmp.pfad() / "unter");
  // operator/ does not normalise, so the third path keeps its ".." and "." and differs as text
  // while meaning the same file. The folder "unter" must exist for it to resolve.
  const fs::path faelle[] = {xml, tmp.pfad() / "verweis.xml", tmp.pfad() / "unter" / ".." / "." / "export.xml"};
  for (const auto& ziel : faelle) {
    SCOPED_TRACE(ziel.string());
    const auto lauf = ausfuehren(std::string(VL3D_IMPORT) + " -o " + inAnfuehrung(ziel) + " " + inAnfuehrung(xml));
    EXPECT_EQ(lauf.exitCode, 1);
    // The whole of stderr is compared, with no progress line in front: the refusal comes before
    // any input is reported as being read. The target is named as it was typed, not resolved.
    EXPECT_EQ(lauf.err, "Das Ziel " + ziel.string() + " ist die Eingabe " + xml.string() +
                            " – sie würde überschrieben; bitte ein anderes Ziel wählen\n");
    EXPECT_EQ(test::dateiText(xml), inhalt);
    // Writing a new file and renaming it over the target would leave the input intact but replace
    // the link with a regular file; this would catch that.
    EXPECT_TRUE(fs::is_symlink(tmp.pfad() / "verweis.xml"));
  }
  // Ein anderes Ziel im selben Ordner geht wie immer.
  const auto anders = ausfuehren(std::string(VL3D_IMPORT) + " -o " + inAnfuehrung(tmp.pfad() / "export.vl3d") + " " +
                                 inAnfuehrung(xml));
  EXPECT_EQ(anders.exitCode, 0) << anders.err;
}

// Die Maße des Unterteils (sonst des Aufbaus) sind Meter; ein Radius außerhalb 0,3–5 m ist eine Warnung.
TEST(IsybauSchacht, RadiusAusDenMassenInMetern) {
  struct Fall {
    std::string masse;
    double radius;
    std::optional<std::string> warnung;
  };
  const auto unterteil = [](const std::string& l, const std::string& b) {
    return "<Unterteil><LaengeUnterteil>" + l + "</LaengeUnterteil><BreiteUnterteil>" + b +
           "</BreiteUnterteil></Unterteil>";
  };
  // The radius is half the length, which is the longer side wherever both are given: 1.20 by 0.80
  // gives 0.6. The upper limit itself still counts, as 10.00 gives 5.0 without a warning. 1000 is
  // read as metres and gives 500, 0.40 gives 0.2; both fall back to 0.5, the value also used
  // without any dimensions.
  const Fall faelle[] = {
      {unterteil("1.00", "1.00"), 0.5, std::nullopt},
      {unterteil("1.20", "0.80"), 0.6, std::nullopt},
      {"<Aufbau><LaengeAufbau>0.80</LaengeAufbau></Aufbau>", 0.4, std::nullopt},
      {unterteil("10.00", "8.00"), 5.0, std::nullopt},
      {unterteil("1000", "1000"), 0.5, "Schacht S2: Radius 500 m aus den Maßen liegt nicht zwischen 0,3 und 5 m – 0,5 m angenommen"},
      {unterteil("0.40", ""), 0.5, "Schacht S2: Radius 0,2 m aus den Maßen liegt nicht zwischen 0,3 und 5 m – 0,5 m angenommen"},
      {"", 0.5, std::nullopt},
  };
  for (const auto& f : faelle) {
    SCOPED_TRACE(f.masse);
    test::TempOrdner tmp;
    schreibe(tmp.pfad() / "a.xml", netz("40.00", "1.00", f.masse));
    const auto bericht = imp::austauschImportieren({{tmp.pfad() / "a.xml"}, std::nullopt, tmp.pfad() / "p.vl3d", {}});
    ASSERT_TRUE(bericht) << bericht.error();
    EXPECT_DOUBLE_EQ(projektJson(tmp.pfad() / "p.vl3d")["schaechte"][0]["radius"].get<double>(), f.radius);
    // The complete list is compared, so a shaft without dimensions must get its default radius
    // silently.
    EXPECT_EQ(bericht->warnungen, f.warnung ? std::vector<std::string>{*f.warnung} : std::vector<std::string>{});
  }
}

}  // namespace
}  // namespace vl
