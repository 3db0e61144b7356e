// ISYBAU-Import von der XML bis zur geöffneten Projektdatei: Lage, Richtungen, Zeiten, Medien, Meldungen.
#include <gtest/gtest.h>

#include <cmath>
#include <nlohmann/json.hpp>

#include "datei_quelle.hpp"
#include "film_wandeln.hpp"
#include "isybau_beispiel.hpp"
#include "isybau_import.hpp"
#include "projekt_pruefung.hpp"
#include "prozess.hpp"

namespace vl {
namespace {

namespace fs = std::filesystem;
using json = nlohmann::json;
using test::ausfuehren;
using test::eintragText;
using test::schreibe;

// Kantengeometrie der Haltung H1 zwischen S1 und S2 mit einem Bogenmittelpunkt.
std::string kanteH1() {
  // The middle point is listed last although it lies between the ends, so the reader has to put it
  // in its place. It has no height either; the import must derive one from the two ends.
  return "<Kante>" + test::punkt("Start", 32512345.1, 5700100.2, "100.500", "DMP") +
         test::punkt("Ende", 32512375.1, 5700100.2, "100.300", "DMP") +
         test::punkt("Mitte", 32512360.1, 5700098.2, "", "LHP") + "</Kante>";
}

// Eine Anschlussleitung: eine Kante mit Leitung statt Haltung, bzw. eine Inspektion mit Anlagentyp 2.
std::string anschlussleitung(const std::string& name) {
  // Built from an ordinary Haltung by swapping one element; 10 is the length of "<Haltung/>". It
  // has a start node S2 but no second node and no geometry, so no position can be found for it.
  std::string s = test::haltung(name, "S2", "", "", "", "STZ", "150", "");
  return s.replace(s.find("<Haltung/>"), 10, "<Leitung/>");
}
std::string anschlussInspektion(const std::string& name) {
  // The same swap for inspections; the replaced text is 26 characters long. If the helper's output
  // changed, find would return npos and replace would throw instead of handing back an unchanged
  // inspection.
  std::string s = test::inspektion(name, "U", "6.00", "S2", "", test::zustand("1.00", "", "BAB", ""));
  return s.replace(s.find("<Anlagentyp>1</Anlagentyp>"), 26, "<Anlagentyp>2</Anlagentyp>");
}

std::string stammdaten() {
  const std::string unterteil = "<Unterteil><LaengeUnterteil>1.20</LaengeUnterteil><BreiteUnterteil>1.00"
                                "</BreiteUnterteil></Unterteil>";
  // The first shaft gives a depth but no invert: 100.500 - 2.50 = 98.000, which matches the inlet
  // of H1. H2 has neither geometry nor heights and depends on its shafts. H3 leads to S9, which is
  // not defined, so it must drop out. The umlaut makes the encoding matter.
  return test::schacht("Bühl 1", 32512345.1, 5700100.2, "100.500", "", "2.50", unterteil) +
         test::schacht("S2", 32512375.1, 5700100.2, "100.300", "97.700") +
         test::schacht("S3", 32512375.1, 5700140.2, "100.100", "97.200") +
         test::haltung("H1", "Bühl 1", "S2", "98.000", "97.700", "B", "300", kanteH1()) +
         test::haltung("H2", "S2", "S3", "", "", "STZ", "200", "") +
         test::haltung("H3", "S2", "S9", "", "", "B", "300", "") + anschlussleitung("A1");
}

// `a` is the letter inside the tag names and has to suit the criterion: "Dichtheit" with "D" and
// class 2 gives <SKDvAuto>2</SKDvAuto>. Both class fields get the same value, so the tests do not
// depend on which one is read.
std::string klassifizierung(const std::string& kriterium, const std::string& a, const std::string& klasse) {
  return "<Klassifizierung><" + kriterium + "><SK" + a + "vAuto>" + klasse + "</SK" + a + "vAuto><SZ" + a +
         "vAuto>10</SZ" + a + "vAuto><SZ" + a + "eAuto>10</SZ" + a + "eAuto><SK" + a + "eAuto>" + klasse + "</SK" + a +
         "eAuto></" + kriterium + "></Klassifizierung>";
}

std::string zustandsdaten() {
  // Timecodes run from 10 s to 30 s. Together with the film's offset of 250 frames at 25 fps,
  // which is 10 s, they become film times from 0 s on. The five findings also cover a photo that
  // exists, one that does not, and a finding without a class.
  const std::string h1 =
      test::zustand("0.00", "<Timecode>00001000</Timecode>", "BCD", "") +
      test::zustand("5.50", "<Timecode>00001500</Timecode>", "BAB",
                    "<Charakterisierung1>B</Charakterisierung1><Charakterisierung2>A</Charakterisierung2>"
                    "<Quantifizierung1Numerisch>2</Quantifizierung1Numerisch><PositionVon>0</PositionVon>"
                    "<PositionBis>6</PositionBis><Fotodatei>Fotos\\bild_01.jpg</Fotodatei>"
                    "<Kommentar>Riss im Kämpfer</Kommentar>" + klassifizierung("Dichtheit", "D", "2")) +
      test::zustand("12.00", "<Timecode>00002000</Timecode>", "BBA",
                    "<PositionVon>3</PositionVon><Fotodatei>fehlt.jpg</Fotodatei>" +
                        klassifizierung("Betriebssicherheit", "B", "0")) +
      test::zustand("20.00", "<Timecode>00002200</Timecode>", "AED", "<Charakterisierung1>STZ</Charakterisierung1>") +
      test::zustand("29.80", "<Timecode>00003000</Timecode>", "BCE", "");
  // H2 gives a frame number instead of a timecode, and the same clock position for start and end,
  // which should come out as a single position.
  const std::string h2 = test::zustand("3.00", "<Frame>300</Frame>", "BCA",
                                       "<Quantifizierung1Numerisch>150</Quantifizierung1Numerisch>"
                                       "<PositionVon>9</PositionVon><PositionBis>9</PositionBis>");
  // H1 is inspected with "O" and H2 with "U", which gives one pipe along the flow and one against
  // it. A1 also appears in the master data, A2 here alone.
  return test::inspektion("H1", "O", "29.80", "Bühl 1", "S2", h1) + test::inspektion("H2", "U", "40.00", "S2", "S3", h2) +
         test::schachtInspektion("S2") + anschlussInspektion("A1") + anschlussInspektion("A2");
}

std::string filme() {
  // H1 maps timecode frame 250 to film frame 0, while H2 begins at frame 50 with no offset, so the
  // two ways of computing a time are both in use.
  return test::film("H1.MPG", "<Frame><fps>25</fps><Start>0</Start><Ende>2000</Ende></Frame>",
                    "<Offset><TcFrameNr>250</TcFrameNr><MPEGFrameNr>0</MPEGFrameNr></Offset>", "H1") +
         test::film("H2.MP4", "<Frame><fps>25</fps><Start>50</Start><Ende>2000</Ende></Frame>", "", "H2");
}

// Looks up by id so that tests do not rely on the order of the pipes. The result refers into
// `projekt`, which must therefore outlive it; an unknown id throws and so fails the test.
const json& leitung(const json& projekt, const std::string& id) {
  for (const auto& l : projekt["leitungen"])
    if (l["id"] == id) return l;
  throw std::runtime_error("keine Leitung " + id);
}

void punktNahe(const json& p, std::array<double, 3> erwartet) {
  ASSERT_EQ(p.size(), 3u) << p.dump();
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(p[i].get<double>(), erwartet[i], 1e-6) << p.dump();
}

// Stamm- und Zustandsdaten in zwei ISO-8859-1-Dateien, Medien in Unterordnern mit anderer Schreibung.
class IsybauImport : public ::testing::Test {
 protected:
  void SetUp() override {
    // The bytes have to be converted to match the declared encoding, otherwise the umlauts in the
    // names would be read wrongly.
    schreibe(stamm(), test::latin1(test::dokument(test::kNs2013, "2013-02", "ISO-8859-1", "Mühlweg Süd", stammdaten(), "")));
    schreibe(zustand(), test::latin1(test::dokument(test::kNs2013, "2013-02", "ISO-8859-1", "Mühlweg Süd", "",
                                                    zustandsdaten(), filme())));
    // The XML asks for Fotos\bild_01.jpg. The file lies one folder deeper and in capitals, so it
    // is found only by a search that ignores case and folder.
    schreibe(medien() / "Fotos" / "Unter" / "BILD_01.JPG", "JPEG-FOTO");
    fs::create_directories(medien() / "filme" / "sub");
    // Makes a real two-second MPEG-1 film, because the import has to convert it. ffmpeg must
    // therefore be installed on the machine that runs these tests.
    const auto ff = ausfuehren("ffmpeg -v error -y -f lavfi -i testsrc=duration=2:size=160x120:rate=25 -c:v mpeg1video '" +
                               (medien() / "filme" / "sub" / "h1.mpg").string() + "'");
    // A fatal failure in SetUp makes gtest skip the test body, so a missing ffmpeg shows up here
    // and not as a puzzling film error later.
    ASSERT_EQ(ff.exitCode, 0) << ff.err;
  }
  fs::path stamm() const { return tmp_.pfad() / "STAMMDATEN.xml"; }
  fs::path zustand() const { return tmp_.pfad() / "ZUSTANDSDATEN.xml"; }
  fs::path medien() const { return tmp_.pfad() / "medien"; }
  fs::path ziel() const { return tmp_.pfad() / "projekt.vl3d"; }
  // gtest builds a new fixture object for each test, so the tests share no files and may alter
  // their media folder freely.
  test::TempOrdner tmp_;
};

TEST_F(IsybauImport, ProjektMitLageRichtungenZeitenUndMedien) {
  // Zustandsdaten zuerst: die Reihenfolge der Dateien zählt nicht.
  imp::ImportOptionen o{{zustand(), stamm()}, medien(), ziel(), {}};
  std::vector<std::string> fortschritt;
  o.fortschritt = [&](const std::string& z) { fortschritt.push_back(z); };
  const auto bericht = imp::austauschImportieren(o);
  ASSERT_TRUE(bericht) << bericht.error();
  EXPECT_EQ(bericht->leitungen, 2u);
  EXPECT_EQ(bericht->schaechte, 3u);
  // Five findings of H1 and one of H2. Those of the connection pipes without a position do not
  // count, and the one from the shaft inspection is counted separately below.
  EXPECT_EQ(bericht->feststellungen, 6u);
  EXPECT_EQ(bericht->fotos, 1u);
  EXPECT_EQ(bericht->filme, 1u);
  EXPECT_EQ(bericht->schachtInspektionen, 1u);
  EXPECT_EQ(bericht->schachtFeststellungen, 1u);
  // A1 in Stamm- und Zustandsdaten, A2 nur inspiziert: beide ohne zweiten Knoten, also ohne Lage.
  EXPECT_EQ(bericht->anschlussleitungen, 0u);
  // The list is compared in full, including its order: first pipes that were dropped, then films,
  // then photos. A dropped pipe also states how many inspections are lost with it.
  EXPECT_EQ(bericht->warnungen,
            (std::vector<std::string>{
                "Haltung H3: keine Lage (weder eigene Geometrie noch Koordinaten beider Knoten) – nicht übernommen",
                "Anschlussleitung A1: keine Lage (weder eigene Geometrie noch Koordinaten beider Knoten) – nicht "
                "übernommen (1 Inspektion)",
                "Anschlussleitung A2: keine Lage (weder eigene Geometrie noch Koordinaten beider Knoten) – nicht "
                "übernommen (1 Inspektion)",
                "Film nicht gefunden: H2.MP4",
                "Foto nicht gefunden: fehlt.jpg (Haltung H1, Station 12,00 m)"}));
  // The middle of the shafts, 32512360.1 and 5700120.2, rounded to 100 m gives 32512400 and
  // 5700100. The height is the median of the covers 100.5, 100.3 and 100.1.
  EXPECT_EQ(bericht->ursprung, "Rechtswert 32512400 · Hochwert 5700100 · Höhe 100,30 m (ETRS89/UTM32, DHHN2016)");
  EXPECT_FALSE(fortschritt.empty());

  // Die Projektdatei öffnet der Verzeichnisleser des Kerns; project.json besteht die Prüfung des Packers.
  auto v = dateiOeffnen(ziel().string());
  ASSERT_TRUE(v) << v.error();
  const std::string text = eintragText(**v, "project.json");
  // The import writes the project itself, so its output is held against the same check that the
  // packer applies.
  ASSERT_TRUE(projektPruefen(text)) << projektPruefen(text).error();
  const json p = json::parse(text);
  EXPECT_EQ(p["name"], "Mühlweg Süd");
  EXPECT_EQ(p["herkunft"]["ursprung"], json({{"rechtswert", 32512400.0}, {"hochwert", 5700100.0}, {"hoehe", 100.3}}));
  EXPECT_EQ(p["herkunft"]["crsLage"], "ETRS89/UTM32");
  EXPECT_EQ(p["herkunft"]["version"], "2013-02");

  // Schächte: Deckel bei z nahe 0, Sohle aus Tiefe oder Sohlpunkt, Radius aus dem Unterteil.
  ASSERT_EQ(p["schaechte"].size(), 3u);
  const json& s1 = p["schaechte"][0];
  EXPECT_EQ(s1["name"], "Bühl 1");
  // Coordinates are relative to the origin: 32512345.1 - 32512400 = -54.9, 5700100.2 - 5700100 =
  // 0.2, and 100.5 - 100.3 = 0.2.
  punktNahe(s1["mitte"], {-54.9, 0.2, 0.2});
  // Cover 100.5 less depth 2.5 less origin 100.3 gives -2.3. S2 below has its own invert instead:
  // 97.7 - 100.3 = -2.6.
  EXPECT_NEAR(s1["sohle"].get<double>(), -2.3, 1e-6);
  EXPECT_NEAR(s1["radius"].get<double>(), 0.6, 1e-9);
  EXPECT_NEAR(p["schaechte"][1]["sohle"].get<double>(), -2.6, 1e-6);
  // S2 has no dimensions, so it gets the default radius.
  EXPECT_EQ(p["schaechte"][1]["radius"], 0.5);

  // H1 in Fließrichtung: Kantengeometrie vom Zulauf, Sohlhöhen an den Enden, Bogenmitte dazwischen.
  const json& h1 = leitung(p, "H1");
  ASSERT_EQ(h1["achse"].size(), 3u);
  // The height comes from the pipe's invert, 98.0 - 100.3 = -2.3, and not from the edge point,
  // whose 100.500 is the cover height. The middle point gets -2.45, halfway between -2.3 and -2.6.
  punktNahe(h1["achse"][0], {-54.9, 0.2, -2.3});
  punktNahe(h1["achse"][1], {-39.9, -1.8, -2.45});
  punktNahe(h1["achse"][2], {-24.9, 0.2, -2.6});
  EXPECT_EQ(h1["fliessrichtung"], "mit");
  EXPECT_EQ(h1["inspektionslaenge"], 29.8);
  EXPECT_EQ(h1["dn"], 300);
  EXPECT_EQ(h1["material"], "Beton");

  // H2 gegen den Fluss: die Achse beginnt am unteren Schacht S3, aus den Schächten gebildet.
  const json& h2 = leitung(p, "H2");
  ASSERT_EQ(h2["achse"].size(), 2u);
  // The height is the invert of S3: 97.2 - 100.3 = -3.1. The axis follows the inspection and not
  // the flow, so that stations count from its first point.
  punktNahe(h2["achse"][0], {-24.9, 40.2, -3.1});
  punktNahe(h2["achse"][1], {-24.9, 0.2, -2.6});
  EXPECT_EQ(h2["fliessrichtung"], "gegen");
  EXPECT_EQ(h2["material"], "Steinzeug");
  // H2.MP4 is not in the media folder. The pipe then has no "videos" key at all, not an empty
  // list.
  EXPECT_FALSE(h2.contains("videos"));

  // Feststellungen: Texte, Uhrlagen (0 Uhr = 12), Klassen, Zeiten relativ zum Film.
  const json& f = h1["feststellungen"];
  ASSERT_EQ(f.size(), 5u);
  EXPECT_EQ(f[0]["code"], "BCD");
  EXPECT_EQ(f[0]["xmlZeitSek"], 0.0);  // Timecode 10 s = Frame 250 = MPEG-Frame 0
  EXPECT_EQ(f[1]["station"], 5.5);
  // The text is put together from code, characteristics, quantity with unit, clock range and
  // class, with the free comment after the dash. Parts that are missing in the data are left out,
  // as the shorter texts below show.
  EXPECT_EQ(f[1]["text"], "Rissbildung, Charakterisierung B/A, Rissbreite 2 mm, 12-6 Uhr, Zustandsklasse 2 – Riss im Kämpfer");
  EXPECT_EQ(f[1]["uhr"], json::array({12, 6}));
  // The project stores a letter while the text keeps the number from the data: class 2 becomes B
  // here, class 0 becomes A further down.
  EXPECT_EQ(f[1]["klasse"], "B");
  EXPECT_EQ(f[1]["wert1"], 2.0);
  EXPECT_EQ(f[1]["kennzeichen"], "B");
  EXPECT_EQ(f[1]["xmlZeit"], "00:00:05");
  // Timecode 15 s less the 10 s at which the film begins.
  EXPECT_EQ(f[1]["xmlZeitSek"], 5.0);
  // The packed name follows the spelling on disk, not the one in the XML, and the subfolders are
  // dropped.
  EXPECT_EQ(f[1]["foto"], "fotos/BILD_01.JPG");
  EXPECT_EQ(f[2]["text"], "Wurzeln, 3 Uhr, Zustandsklasse 0");
  EXPECT_EQ(f[2]["uhr"], json::array({3}));
  EXPECT_EQ(f[2]["klasse"], "A");
  EXPECT_EQ(f[2]["xmlZeitSek"], 10.0);
  EXPECT_FALSE(f[2].contains("foto"));  // fehlt im Medienordner
  // For this code the characteristic is itself a material code, so the text adds its plain name,
  // Steinzeug.
  EXPECT_EQ(f[3]["text"], "Werkstoffänderung, Charakterisierung STZ, Werkstoff, Steinzeug");
  EXPECT_EQ(f[3]["kennzeichen"], "STZ");
  EXPECT_FALSE(f[3].contains("klasse"));
  // Keys with a leading underscore are working values of the import; they must be gone before
  // project.json is written.
  for (const auto& e : f) EXPECT_FALSE(e.contains("_timecode") || e.contains("_foto")) << e.dump();

  const json& f2 = h2["feststellungen"][0];
  // Start and end of the clock range are both 9, so a single position is shown instead of "9-9
  // Uhr".
  EXPECT_EQ(f2["text"], "Anschluss, Durchmesser 150 mm, 9 Uhr");
  EXPECT_EQ(f2["einheit1"], "mm");
  EXPECT_EQ(f2["uhr"], json::array({9}));
  EXPECT_EQ(f2["wert1"], 150.0);
  EXPECT_EQ(f2["xmlZeitSek"], 10.0);  // Frame 300 ab Startframe 50, auch ohne Filmdatei

  // Film: MPEG-1 aus einem Unterordner, zu H.264-MP4 gewandelt, als Video der Haltung.
  ASSERT_TRUE(h1.contains("videos"));
  const json& video = h1["videos"][0];
  EXPECT_EQ(video["pfad"], "videos/H1.mp4");
  EXPECT_EQ(video["quelleOriginal"], "H1.MPG");
  EXPECT_EQ(video["synchronisation"]["status"], "vorschlag_xml_zeit");
  const fs::path mp4 = tmp_.pfad() / "heraus.mp4";
  // The playability check takes a path, so the packed film first has to be written out to a file
  // of its own.
  schreibe(mp4, eintragText(**v, "videos/H1.mp4"));
  EXPECT_TRUE(imp::istAbspielbaresMp4(mp4));
  // Unlike the film, the photo is packed byte for byte; its content is not even a real JPEG here.
  EXPECT_EQ(eintragText(**v, "fotos/BILD_01.JPG"), "JPEG-FOTO");
}

// Viele Filmsätze nennen dieselbe Datei (gleich oder anders geschrieben): sie wird einmal gewandelt und
// einmal gepackt. Filme, die keine übernommene Haltung zeigt, werden gar nicht gewandelt.
TEST_F(IsybauImport, JedeFilmdateiEinmalGewandeltUndGepackt) {
  const std::string frame = "<Frame><fps>25</fps><Start>0</Start><Ende>2000</Ende></Frame>";
  std::string filmSaetze;
  // The 200 identical records for H1 would mean 200 conversions if the import worked record by
  // record and not file by file.
  for (int i = 0; i < 200; ++i) filmSaetze += test::film("H1.MPG", frame, "", "H1");
  filmSaetze += test::film("Filme\\Sub\\h1.mpg", frame, "", "H2");  // dieselbe Datei für eine andere Haltung
  filmSaetze += test::film("h3.mpg", frame, "", "H3");                 // H3 hat keine Lage
  filmSaetze += test::film("h9.mpg", frame, "", "H9");                 // keine Haltung des Netzes
  // Both films really exist on disk. That they are not converted can therefore only come from
  // their pipes, not from a missing file.
  fs::copy_file(medien() / "filme" / "sub" / "h1.mpg", medien() / "filme" / "h3.mpg");
  fs::copy_file(medien() / "filme" / "sub" / "h1.mpg", medien() / "filme" / "h9.mpg");
  const fs::path zustandViele = tmp_.pfad() / "VIELE_FILME.xml";
  schreibe(zustandViele, test::dokument(test::kNs2013, "2013-02", "UTF-8", "Mühlweg Süd", "", zustandsdaten(), filmSaetze));

  std::vector<std::string> wandlungen;
  imp::ImportOptionen o{{stamm(), zustandViele}, medien(), ziel(), [&](const std::string& z) {
                          // The message for 0 % marks the start of a conversion, so counting it
                          // counts conversions. The space in front matters: "10 %" or "100 %"
                          // would match "0 %" but do not match " 0 %".
                          if (z.starts_with("Film wandeln: ") && z.ends_with(" 0 %")) wandlungen.push_back(z);
                        }};
  const auto bericht = imp::austauschImportieren(o);
  ASSERT_TRUE(bericht) << bericht.error();
  EXPECT_EQ(wandlungen, std::vector<std::string>{"Film wandeln: h1.mpg 0 %"});
  // Counts film files, not film records: 201 records for H1 and H2 lead to this one file.
  EXPECT_EQ(bericht->filme, 1u);
  // Films of pipes that were not taken over must be passed over silently, without a warning.
  for (const auto& w : bericht->warnungen) EXPECT_EQ(w.find("Film"), std::string::npos) << w;

  auto v = dateiOeffnen(ziel().string());
  ASSERT_TRUE(v) << v.error();
  std::vector<std::string> videos;
  for (const auto& [name, e] : (*v)->eintraege)
    if (name.starts_with("videos/")) videos.push_back(name);
  // Also rules out numbered copies or a second entry for the other spelling of the name.
  EXPECT_EQ(videos, std::vector<std::string>{"videos/H1.mp4"});
  const json p = json::parse(eintragText(**v, "project.json"));
  EXPECT_EQ(leitung(p, "H1")["videos"][0]["pfad"], "videos/H1.mp4");
  EXPECT_EQ(leitung(p, "H2")["videos"][0]["pfad"], "videos/H1.mp4");
  // Both pipes point to the same packed film, but each keeps the name its own record used,
  // including the folders and backslashes.
  EXPECT_EQ(leitung(p, "H2")["videos"][0]["quelleOriginal"], "Filme\\Sub\\h1.mpg");
}

// Ein Foto, das ein Verweis auf eine private Datei außerhalb des Medienordners ist, kommt nicht in das
// Projekt, das weitergegeben wird; ein verborgener Ordner wird nicht durchsucht.
TEST_F(IsybauImport, PrivateDateienBleibenDraussen) {
  schreibe(tmp_.pfad() / "privat" / "id_rsa", "GEHEIMER SCHLÜSSEL");
  // The link has exactly the name that a finding of H1 asks for, so a search by name alone would
  // pick it up and pack the key file.
  fs::create_symlink(tmp_.pfad() / "privat" / "id_rsa", medien() / "Fotos" / "fehlt.jpg");
  // The leading dot hides the folder with the one real photo, so that photo must now count as
  // missing too.
  fs::rename(medien() / "Fotos" / "Unter", medien() / "Fotos" / ".Unter");
  const auto bericht = imp::austauschImportieren({{stamm(), zustand()}, medien(), ziel(), {}});
  ASSERT_TRUE(bericht) << bericht.error();
  EXPECT_EQ(bericht->fotos, 0u);
  // Both photos are reported as not found, each exactly once and spelled as in the XML. The
  // warning gives no hint that a link or a hidden folder was the reason.
  for (const char* foto : {"Fotos\\bild_01.jpg (Haltung H1, Station 5,50 m)", "fehlt.jpg (Haltung H1, Station 12,00 m)"})
    EXPECT_EQ(std::count(bericht->warnungen.begin(), bericht->warnungen.end(), std::string("Foto nicht gefunden: ") + foto),
              1) << foto;
  auto v = dateiOeffnen(ziel().string());
  ASSERT_TRUE(v) << v.error();
  // Checks the packed file itself, in case an entry was written without being counted in the
  // report.
  for (const auto& [name, e] : (*v)->eintraege) EXPECT_FALSE(name.starts_with("fotos/")) << name;
}

TEST_F(IsybauImport, WerkzeugGibtZusammenfassungAus) {
  const auto lauf = ausfuehren(std::string(VL3D_IMPORT) + " --medien '" + medien().string() + "' -o '" +
                               ziel().string() + "' '" + stamm().string() + "' '" + zustand().string() + "'");
  ASSERT_EQ(lauf.exitCode, 0) << lauf.err;
  // stdout holds nothing but the summary, while progress and warnings go to stderr, so the two can
  // be used separately. The two pipe inspections are those of H1 and H2; the ones of A1 and A2 are
  // not included.
  EXPECT_EQ(lauf.aus,
            "Leitungen: 2\nAnschlussleitungen: 0\nSchächte: 3\nRohrinspektionen: 2\nSchachtinspektionen: 1\n"
            "Feststellungen: 6\nSchachtfeststellungen: 1\nFotos: 1\nFilme: 1\nWarnungen: 5\n"
            "Ursprung: Rechtswert 32512400 · Hochwert 5700100 · Höhe 100,30 m (ETRS89/UTM32, DHHN2016)\n");
  EXPECT_NE(lauf.err.find("Warnung: Film nicht gefunden: H2.MP4\n"), std::string::npos) << lauf.err;
  EXPECT_NE(lauf.err.find("Lese " + stamm().string() + "\n"), std::string::npos) << lauf.err;
  EXPECT_TRUE(fs::exists(ziel()));
}

// Dasselbe Netz in jeder Fassung und jedem Namensraum, Stamm- und Zustandsdaten in einer Datei.
TEST(IsybauFassungen, JedeFassungWirdGelesen) {
  const std::tuple<std::string, std::string, std::string> faelle[] = {
      {test::kNs2013, "2006-10", "ISO-8859-1"},
      {test::kNs2013, "2013-02", "ISO-8859-1"},
      {test::kNs2017, "2017-07", "UTF-8"},
  };
  // `version` and `kodierung` are written into the document head, and the version has to come back
  // unchanged in the project's origin data below.
  for (const auto& [ns, version, kodierung] : faelle) {
    SCOPED_TRACE(version);
    test::TempOrdner tmp;
    std::string doc = test::dokument(ns, version, kodierung, "Mühlweg Süd", stammdaten(), zustandsdaten(), filme());
    // Converts just the documents that declare ISO-8859-1; the UTF-8 one already has the right
    // bytes.
    if (kodierung == "ISO-8859-1") doc = test::latin1(doc);
    schreibe(tmp.pfad() / "alles.xml", doc);
    EXPECT_TRUE(imp::istAustauschDatei(tmp.pfad() / "alles.xml"));
    const auto bericht = imp::austauschImportieren({{tmp.pfad() / "alles.xml"}, std::nullopt, tmp.pfad() / "p.vl3d", {}});
    ASSERT_TRUE(bericht) << bericht.error();
    EXPECT_EQ(bericht->leitungen, 2u);
    EXPECT_EQ(bericht->feststellungen, 6u);
    EXPECT_EQ(bericht->fotos, 0u);
    // Without a media folder a single closing warning gives the totals, in place of one warning
    // for each file that was not found.
    EXPECT_EQ(bericht->warnungen.back(), "Kein Medienordner angegeben: 2 Fotos und 2 Filme nicht gesucht");
    auto v = dateiOeffnen((tmp.pfad() / "p.vl3d").string());
    ASSERT_TRUE(v) << v.error();
    const json p = json::parse(eintragText(**v, "project.json"));
    EXPECT_EQ(p["herkunft"]["version"], version);
    EXPECT_EQ(p["schaechte"][0]["name"], "Bühl 1");
    EXPECT_EQ(leitung(p, "H2")["fliessrichtung"], "gegen");
    EXPECT_EQ(leitung(p, "H1")["feststellungen"][1]["text"],
              "Rissbildung, Charakterisierung B/A, Rissbreite 2 mm, 12-6 Uhr, Zustandsklasse 2 – Riss im Kämpfer");
    // The finding names a photo, but nothing was packed, so there must be no reference to a file
    // that the project does not contain.
    EXPECT_FALSE(leitung(p, "H1")["feststellungen"][1].contains("foto"));
  }
}

// Eine Haltung, die nur die Zustandsdaten kennen, liegt zwischen den Schächten, die ihre Inspektion
// nennt; von zwei Inspektionen zählt die jüngere, auch wenn sie zuerst im Dokument steht.
TEST(IsybauInspektionen, JuengsteZaehltUndSchaechteGebenDieLage) {
  test::TempOrdner tmp;
  const std::string schaechte = test::schacht("S2", 32512375.1, 5700100.2, "100.300", "97.700") +
                                test::schacht("S3", 32512375.1, 5700140.2, "100.100", "97.200");
  const std::string neu = test::zustand("1.00", "", "BAB", "") + test::zustand("2.00", "", "BBC", "");
  const std::string alt = test::zustand("7.00", "", "BAJ", "");
  // The newer inspection stands first and differs from the older one in direction and number of
  // findings. Taking the last one in the document would give "mit" and a single finding.
  const std::string zustaende = test::inspektion("H7", "U", "40.00", "S2", "S3", neu, "2024-06-01") +
                                test::inspektion("H7", "O", "40.00", "S2", "S3", alt, "2023-01-15");
  schreibe(tmp.pfad() / "a.xml", test::dokument(test::kNs2017, "2017-07", "UTF-8", "X", schaechte, zustaende));
  const auto bericht = imp::austauschImportieren({{tmp.pfad() / "a.xml"}, std::nullopt, tmp.pfad() / "p.vl3d", {}});
  ASSERT_TRUE(bericht) << bericht.error();
  EXPECT_EQ(bericht->warnungen, std::vector<std::string>{});
  // The report counts both inspections although the findings of just one are taken over.
  EXPECT_EQ(bericht->rohrInspektionen, 2u);
  auto v = dateiOeffnen((tmp.pfad() / "p.vl3d").string());
  ASSERT_TRUE(v) << v.error();
  const json p = json::parse(eintragText(**v, "project.json"));
  const json& h7 = leitung(p, "H7");
  EXPECT_EQ(h7["fliessrichtung"], "gegen");
  ASSERT_EQ(h7["feststellungen"].size(), 2u);
  EXPECT_EQ(h7["feststellungen"][1]["code"], "BBC");
  // Without a timecode or frame the key is missing; 0 would wrongly point to the start of a film.
  EXPECT_FALSE(h7["feststellungen"][0].contains("xmlZeitSek"));
  // H7 has no master data, so its diameter is unknown and left out.
  EXPECT_FALSE(h7.contains("dn"));
  // Ursprung 32512400 | 5700100 (Mitte auf 100 m gerundet), Höhe 100,3 (Median der Deckel); Start bei S3.
  punktNahe(h7["achse"][0], {-24.9, 40.2, -3.1});
  punktNahe(h7["achse"][1], {-24.9, 0.2, -2.6});
}

// Zahlen außerhalb jedes sinnvollen Bereichs (Uhr, Klasse, Bildnummer, Bildrate) bleiben ohne Wirkung,
// statt über eine Umwandlung in ganze Zahlen Unsinn zu ergeben; Uhrzeiten landen auf dem Zifferblatt.
TEST(IsybauZahlen, AusserhalbDesBereichsOhneWirkung) {
  struct Fall {
    std::string zeit, rest;
    json uhr;
    bool mitKlasse, mitZeit;
  };
  // Clock values wrap around the dial: -3 becomes 9, 15 becomes 3 and 24 becomes 12. The others
  // exceed integer types: -1e19 lies below the 64-bit range (about -9.2e18) and 4e9 above the
  // signed 32-bit one (about 2.1e9), so converting them unchecked would be undefined behaviour.
  const Fall faelle[] = {
      {"<Frame>1e300</Frame>", "<PositionVon>1e300</PositionVon>", nullptr, false, false},
      {"<Frame>50</Frame>", "<PositionVon>-3</PositionVon><PositionBis>15</PositionBis>", json::array({9, 3}), false, true},
      {"<Frame>-1e19</Frame>", "<PositionVon>inf</PositionVon>" + klassifizierung("Dichtheit", "D", "4e9"), nullptr,
       false, false},
      {"<Timecode>99595999</Timecode>", "<PositionVon>24</PositionVon>" + klassifizierung("Dichtheit", "D", "2"),
       json::array({12}), true, false},
  };
  std::string zustaende;
  for (std::size_t i = 0; i < std::size(faelle); ++i)
    zustaende += test::zustand(std::to_string(i + 1) + ".00", faelle[i].zeit, "BAB", faelle[i].rest);
  const std::string schaechte = test::schacht("S2", 32512375.1, 5700100.2, "100.300", "97.700") +
                                test::schacht("S3", 32512375.1, 5700140.2, "100.100", "97.200");
  // Bildrate 10^300: jeder Timecode läge jenseits jeder Bildnummer; Start 10^300 gilt nicht.
  const std::string film = test::film("H7.MP4", "<Frame><fps>1e300</fps><Start>1e300</Start></Frame>", "", "H7");
  test::TempOrdner tmp;
  schreibe(tmp.pfad() / "a.xml", test::dokument(test::kNs2017, "2017-07", "UTF-8", "X", schaechte,
                                                test::inspektion("H7", "U", "40.00", "S2", "S3", zustaende), film));
  const auto bericht = imp::austauschImportieren({{tmp.pfad() / "a.xml"}, std::nullopt, tmp.pfad() / "p.vl3d", {}});
  ASSERT_TRUE(bericht) << bericht.error();
  auto v = dateiOeffnen((tmp.pfad() / "p.vl3d").string());
  ASSERT_TRUE(v) << v.error();
  // Must be a copy, not a reference: `leitung` returns a reference into the parsed temporary,
  // which is gone at the end of this statement.
  const json f = leitung(json::parse(eintragText(**v, "project.json")), "H7")["feststellungen"];
  ASSERT_EQ(f.size(), std::size(faelle));
  for (std::size_t i = 0; i < std::size(faelle); ++i) {
    SCOPED_TRACE(f[i].dump());
    // A missing key is turned into null, so the cases can express "no clock position" with
    // nullptr.
    EXPECT_EQ(f[i].value("uhr", json(nullptr)), faelle[i].uhr);
    EXPECT_EQ(f[i].contains("klasse"), faelle[i].mitKlasse);
    EXPECT_EQ(f[i].contains("xmlZeit"), faelle[i].mitZeit);
  }
  // Frame 50 divided by a rate of 1e300 is practically 0 s. The start of 1e300 is ignored; had it
  // been subtracted, the time would lie far below zero.
  EXPECT_EQ(f[1]["xmlZeit"], "00:00:00");
}

TEST(IsybauAblehnung, KlareMeldungUndKeineDatei) {
  test::TempOrdner tmp;
  const fs::path fremd = tmp.pfad() / "fremd.xml", text = tmp.pfad() / "text.xml", kaputt = tmp.pfad() / "kaputt.xml",
                 ohneLage = tmp.pfad() / "ohne_lage.xml";
  // The root name is right and only the namespace is foreign, so recognition must not rest on the
  // element name alone.
  schreibe(fremd, "<?xml version=\"1.0\"?>\n<Identifikation xmlns=\"http://example.org/anders\"><Version>1</Version></Identifikation>\n");
  schreibe(text, "Haltung;Station;Kode\nH1;5,5;BAB\n");
  const std::string ganz = test::dokument(test::kNs2013, "2013-02", "UTF-8", "X", stammdaten(), zustandsdaten());
  // Cutting the document in half leaves elements open. The head is still intact, so the file is
  // recognised at first and fails later while being read.
  schreibe(kaputt, ganz.substr(0, ganz.size() / 2));
  // Inspections without any master data: valid ISYBAU, but no node has coordinates, so no pipe can
  // be placed.
  schreibe(ohneLage, test::dokument(test::kNs2017, "2017-07", "UTF-8", "X", "", zustandsdaten()));
  const std::string ns = " ist weder eine ISYBAU-XML-Datei (Wurzel „Identifikation“ im Namensraum "
                         "http://www.ofd-hannover.la/Identifikation oder http://www.bfr-abwasser.de) noch eine "
                         "DWA-M-150-Datei (Wurzel „DATA“ mit dem Kopf „FD“, der in FD001 die Fassung nennt)";
  const std::pair<fs::path, std::string> faelle[] = {
      {fremd, fremd.string() + ns},
      {text, text.string() + " ist keine XML-Datei"},
      {tmp.pfad() / "gibt_es_nicht.xml", "Datei nicht gefunden: " + (tmp.pfad() / "gibt_es_nicht.xml").string()},
      {ohneLage, "Keine Haltung mit Lage in den Austauschdaten (weder Kantengeometrie noch Schächte mit Koordinaten) – "
                 "es gibt nichts zu zeigen"},
  };
  // One target shared by all the failing imports; it must not exist after any of them.
  const fs::path ziel = tmp.pfad() / "x.vl3d";
  for (const auto& [datei, meldung] : faelle) {
    SCOPED_TRACE(datei.string());
    const auto lauf = ausfuehren(std::string(VL3D_IMPORT) + " -o '" + ziel.string() + "' '" + datei.string() + "'");
    EXPECT_EQ(lauf.exitCode, 1);
    EXPECT_EQ(lauf.err.substr(lauf.err.find('\n') + 1), meldung + "\n");  // erste Zeile: Fortschritt
    EXPECT_FALSE(fs::exists(ziel));
    // Recognition looks at the format and not at whether an import would succeed: the file without
    // positions is accepted here although its import fails. A file that does not exist gives
    // false.
    EXPECT_EQ(imp::istAustauschDatei(datei), datei == ohneLage);
  }
  // Abgebrochenes Dokument: die Zeile des Fehlers wird genannt.
  const auto halb = imp::austauschImportieren({{kaputt}, std::nullopt, ziel, {}});
  ASSERT_FALSE(halb);
  // Compared just up to the line number, since the text after it comes from the XML parser.
  EXPECT_TRUE(halb.error().starts_with(kaputt.string() + " ist kein gültiges XML (Zeile ")) << halb.error();
  EXPECT_FALSE(fs::exists(ziel));

  // Schreibfehler: Ziel in einem Ordner, den es nicht gibt.
  schreibe(tmp.pfad() / "gut.xml", ganz);
  const fs::path unmoeglich = tmp.pfad() / "fehlt" / "p.vl3d";
  const auto schreib = imp::austauschImportieren({{tmp.pfad() / "gut.xml"}, std::nullopt, unmoeglich, {}});
  ASSERT_FALSE(schreib);
  // The message names the target with ".vl-teil" added: the project is first written under that
  // name, so a failure leaves no half-written file under the real one.
  EXPECT_TRUE(schreib.error().starts_with("Datei kann nicht angelegt werden: " + unmoeglich.string() + ".vl-teil"))
      << schreib.error();
  EXPECT_FALSE(fs::exists(unmoeglich));
  EXPECT_FALSE(fs::exists(unmoeglich.string() + ".vl-teil"));

  const auto aufruf = ausfuehren(std::string(VL3D_IMPORT) + " '" + (tmp.pfad() / "gut.xml").string() + "'");
  // A wrong call, here without -o, returns 2 and prints the usage text; 1 is kept for imports that
  // fail. Scripts can tell the two apart.
  EXPECT_EQ(aufruf.exitCode, 2);
  EXPECT_TRUE(aufruf.err.starts_with("Aufruf: vl3d-import")) << aufruf.err;
}

}  // namespace
}  // namespace vl
