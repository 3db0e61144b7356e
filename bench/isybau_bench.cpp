// isybau_bench.cpp – Speicher des Imports: erzeugt ISYBAU-Zustandsdaten von 300 MB (ISO-8859-1) mit kleinen
// Stammdaten dazu und eine DWA-M-150-Datei derselben Größe, führt vl3d-import je als eigenen Prozess aus und
// vergleicht seinen Spitzenspeicher (ru_maxrss) mit der Größe der geschriebenen project.json. Ziel:
// höchstens das Dreifache.
//
// Aufruf: isybau_bench [-m MB] [ORDNER]
// Ohne ORDNER liegen die Dateien in einem temporären Ordner und werden danach gelöscht.
// Rückgabe 1, wenn der Import scheitert oder die Projektdatei nicht stimmt; der Speicher wird nur ausgegeben.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "arbeitsordner.hpp"
#include "datei_quelle.hpp"
#include "ergebniszeile.hpp"
#include "kindprozess.hpp"

namespace fs = std::filesystem;

namespace {

// Number of pipes in the generated network, used by all three writers. The pipes join kHaltungen +
// 1 manholes, S0 to S2000, and the target size of a file is divided by this number to find out how
// many findings each inspection gets.
constexpr int kHaltungen = 2000;
const char* kNs = "http://www.ofd-hannover.la/Identifikation";

// Returns the opening part that both ISYBAU files share. Identifikation and Datenkollektive stay
// open here, so each caller appends its own collective and then writes the closing tags.
std::string kopf(const char* version) {
  // The text is ISO-8859-1, so ü is the single byte FC. The literal is split after \xFC because
  // the following d is itself a hex digit and would otherwise be read as part of the escape.
  return std::string("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n<Identifikation xmlns=\"") + kNs +
         "\">\n <Version>" + version + "</Version>\n <Admindaten><Liegenschaft><Liegenschaftsnummer>1"
         "</Liegenschaftsnummer><Liegenschaftsbezeichnung>Messnetz S\xFC" "d</Liegenschaftsbezeichnung>"
         "</Liegenschaft></Admindaten>\n <Datenkollektive><Datenstatus>1</Datenstatus><Erstellungsdatum>2024-05-01"
         "</Erstellungsdatum><Kennungen><Kollektiv><Kennung>K1</Kennung><Kollektivart>1</Kollektivart></Kollektiv>"
         "</Kennungen>\n";
}

// Schächte auf einem Gitter, Haltungen als Strang von Schacht i zu i + 1.
void stammdatenSchreiben(const fs::path& datei) {
  std::ofstream aus(datei, std::ios::binary);
  aus << kopf("2013-02") << "  <Stammdatenkollektiv><Kennung>K1</Kennung>\n";
  char puffer[1024];
  // Runs up to and including kHaltungen, since the last pipe, H1999, ends at S2000.
  for (int i = 0; i <= kHaltungen; ++i) {
    // Fifty manholes per row, 35 apart in both directions; i / 50 is an integer division. For i =
    // 51 this gives column 1, row 1, so 32512035 and 5700035.
    const double r = 32512000.0 + (i % 50) * 35.0, h = 5700000.0 + (i / 50) * 35.0;
    // The height drops by 0.002 per manhole, from 120.000 at S0 to 116.000 at S2000, so each pipe
    // falls from its inlet to its outlet.
    std::snprintf(puffer, sizeof puffer,
                  "   <AbwassertechnischeAnlage><Objektbezeichnung>S%d</Objektbezeichnung><Objektart>2</Objektart>"
                  "<Knoten><KnotenTyp>0</KnotenTyp><Schacht><Schachttiefe>2.80</Schachttiefe></Schacht></Knoten>"
                  "<Geometrie><Geometriedaten><Knoten><Punkt><Rechtswert>%.3f</Rechtswert><Hochwert>%.3f</Hochwert>"
                  "<Punkthoehe>%.3f</Punkthoehe><PunktattributAbwasser>DMP</PunktattributAbwasser></Punkt></Knoten>"
                  "</Geometriedaten><CRSLage>ETRS89/UTM32</CRSLage></Geometrie></AbwassertechnischeAnlage>\n",
                  i, r, h, 120.0 - i * 0.002);
    aus << puffer;
  }
  for (int i = 0; i < kHaltungen; ++i) {
    // Pipe i refers to its manholes by name, S(i) as inlet and S(i+1) as outlet. These names have
    // to match the ones written in the loop above. At the end of a row, for example S49 to S50,
    // the pipe crosses the whole grid back to column 0.
    std::snprintf(puffer, sizeof puffer,
                  "   <AbwassertechnischeAnlage><Objektbezeichnung>H%d</Objektbezeichnung><Objektart>1</Objektart>"
                  "<Kante><KantenTyp>0</KantenTyp><KnotenZulauf>S%d</KnotenZulauf><KnotenZulaufTyp>0</KnotenZulaufTyp>"
                  "<KnotenAblauf>S%d</KnotenAblauf><KnotenAblaufTyp>0</KnotenAblaufTyp><Material>B</Material><Profil>"
                  "<SonderprofilVorhanden>false</SonderprofilVorhanden><Profilhoehe>300</Profilhoehe></Profil><Haltung/>"
                  "</Kante></AbwassertechnischeAnlage>\n",
                  i, i, i + 1);
    aus << puffer;
  }
  // Closes the elements that kopf left open, in reverse order.
  aus << "  </Stammdatenkollektiv>\n </Datenkollektive>\n</Identifikation>\n";
}

// Eine Inspektion je Haltung, mit so vielen Zuständen, dass die Datei etwa `ziel` Bytes hat; danach
// die Filme. So steht jede Feststellung der Datei auch in der project.json.
std::uint64_t zustandsdatenSchreiben(const fs::path& datei, std::uint64_t ziel) {
  std::ofstream aus(datei, std::ios::binary);
  aus << kopf("2013-02") << "  <Zustandsdatenkollektiv><Kennung>K1</Kennung>\n";
  static const char* kodes[] = {"BAB", "BBA", "BAJ", "BCA", "BDB", "BBC"};
  char puffer[2048];
  std::uint64_t geschrieben = 0;
  // 0 means that the length of a finding is not known yet. The first finding of the first pipe
  // sets the count, and it then holds for all pipes.
  int jeInspektion = 0;
  for (int runde = 0; runde < kHaltungen; ++runde) {
    const int haltung = runde;
    // The name H%d must match a pipe from the master data file, which is imported together with
    // this one. The direction alternates: O for even numbers, U for odd ones.
    std::snprintf(puffer, sizeof puffer,
                  "   <InspizierteAbwassertechnischeAnlage><Objektbezeichnung>H%d</Objektbezeichnung>"
                  "<Anlagentyp>1</Anlagentyp><OptischeInspektion><Auftragskennung>1</Auftragskennung>"
                  "<Inspektionsdatum>2024-%02d-01</Inspektionsdatum><Rohrleitung><Rohrleitungstyp>1</Rohrleitungstyp>"
                  "<Inspektionsrichtung>%s</Inspektionsrichtung><Inspektionslaenge>34.50</Inspektionslaenge>"
                  "<Inspektionsdaten>\n",
                  haltung, 1 + runde / kHaltungen % 12, runde % 2 ? "U" : "O");
    aus << puffer;
    geschrieben += std::strlen(puffer);
    // While jeInspektion is 0 the condition lets the very first finding through. That pass sets
    // the count at its end, so the loop is bounded from then on, and the first finding counts as
    // one of them.
    for (int z = 0; jeInspektion == 0 || z < jeInspektion; ++z) {
      // Position along the pipe in hundredths, spread evenly over the 34.50 of the inspection
      // length. With 300 findings, z = 150 gives 1725, printed as 17.25. Because z stays below the
      // count, 34.50 itself is not reached. The max avoids a division by zero for the first
      // finding, whose position is 0 anyway.
      const int s = z * 3450 / std::max(jeInspektion, 1);
      // Codes, positions and quantities cycle with z, so they repeat, while the photo name is
      // built from pipe and finding and stays unique within the file.
      std::snprintf(puffer, sizeof puffer,
                    "    <RZustand><Station>%d.%02d</Station><Timecode>00%02d%02d%02d</Timecode>"
                    "<InspektionsKode>%s</InspektionsKode><Charakterisierung1>B</Charakterisierung1>"
                    "<Charakterisierung2>A</Charakterisierung2><Quantifizierung1Numerisch>%d</Quantifizierung1Numerisch>"
                    "<PositionVon>%d</PositionVon><PositionBis>%d</PositionBis><Fotodatei>H%d_%03d.jpg</Fotodatei>"
                    "<Kommentar>Fl\xFC" "ssigkeitsspur am K\xE4mpfer, Nr. %d</Kommentar><Klassifizierung><Dichtheit>"
                    "<SKDvAuto>3</SKDvAuto><SZDvAuto>12</SZDvAuto><SZDeAuto>12</SZDeAuto><SKDeAuto>%d</SKDeAuto>"
                    "</Dichtheit></Klassifizierung></RZustand>\n",
                    s / 100, s % 100, z / 60 % 60, z % 60, z % 25, kodes[z % 6], z % 40, z % 12, (z + 3) % 12, haltung,
                    z, z, z % 6);
      aus << puffer;
      geschrieben += std::strlen(puffer);
      // Derives the count from the length of the first finding. For 300 MB each pipe gets 150,000
      // bytes; a finding of 500 bytes would give 300 per inspection. Later findings have longer
      // numbers, and the surrounding elements are not included, so the target is met
      // approximately. A very small target still yields 10 per inspection.
      if (jeInspektion == 0) jeInspektion = static_cast<int>(std::max<std::uint64_t>(10, ziel / kHaltungen / std::strlen(puffer)));
    }
    aus << "   </Inspektionsdaten></Rohrleitung></OptischeInspektion></InspizierteAbwassertechnischeAnlage>\n";
  }
  aus << "   <Filme>\n";
  // One film per pipe, tied to it by the object name H%d.
  for (int i = 0; i < kHaltungen; ++i) {
    std::snprintf(puffer, sizeof puffer,
                  "    <Film><Filmname>H%d.mpg</Filmname><Auftragskennung>1</Auftragskennung><Videoablagereferenz>1"
                  "</Videoablagereferenz><Frame><fps>25</fps><Start>0</Start><Ende>90000</Ende></Frame><FilmObjekte>"
                  "<FilmObjekt><Objektbezeichnung>H%d</Objektbezeichnung><Typ>1</Typ></FilmObjekt></FilmObjekte></Film>\n",
                  i, i);
    aus << puffer;
  }
  aus << "   </Filme>\n  </Zustandsdatenkollektiv>\n </Datenkollektive>\n</Identifikation>\n";
  // Close first: bytes still in the stream buffer would be missing from the size that file_size
  // reports. The caller gets the real size, not the target.
  aus.close();
  return fs::file_size(datei);
}

// Dasselbe Netz in DWA-M 150: Knoten mit Deckelpunkt, Haltungen mit Geometrie und einer Inspektion
// voller Zustände, Zahlen mit Dezimalkomma, bis die Datei etwa `ziel` Bytes hat.
std::uint64_t dwaSchreiben(const fs::path& datei, std::uint64_t ziel) {
  std::ofstream aus(datei, std::ios::binary);
  aus << "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n<DATA>\n <FD><FD001>04-2010</FD001><FD002>D</FD002></FD>\n";
  char puffer[2048];
  // Formats with a decimal point and then swaps it for a comma, so 119.998 becomes "119,998". The
  // result is a string by value; the temporaries in the snprintf calls below live until the call
  // has finished, which keeps their c_str() valid.
  auto komma = [](double x, const char* muster) {
    char b[64];
    std::snprintf(b, sizeof b, muster, x);
    for (char* c = b; *c; ++c)
      if (*c == '.') *c = ',';
    return std::string(b);
  };
  for (int i = 0; i <= kHaltungen; ++i) {
    // Same grid as in stammdatenSchreiben, with a different base for the first coordinate.
    const double r = 3512000.0 + (i % 50) * 35.0, h = 5700000.0 + (i / 50) * 35.0;
    std::snprintf(puffer, sizeof puffer,
                  " <KG><KG001>S%d</KG001><KG305>S</KG305><KG211>2,80</KG211><GO><GO002>D</GO002><GP><GP003>%s</GP003>"
                  "<GP004>%s</GP004><GP007>%s</GP007></GP></GO></KG>\n",
                  i, komma(r, "%.3f").c_str(), komma(h, "%.3f").c_str(), komma(120.0 - i * 0.002, "%.3f").c_str());
    aus << puffer;
  }
  static const char* kodes[] = {"BAB", "BBA", "BAJ", "BCA", "BDB", "BBC"};
  std::uint64_t geschrieben = 0;
  int jeInspektion = 0;
  for (int i = 0; i < kHaltungen; ++i) {
    const double r = 3512000.0 + (i % 50) * 35.0, h = 5700000.0 + (i / 50) * 35.0;
    // End point of the pipe, computed with the formula for manhole i + 1, so that it coincides
    // with the point written for that manhole. For i = 49 this is column 0 of row 1: 3512000 and
    // 5700035.
    const double r2 = 3512000.0 + ((i + 1) % 50) * 35.0, h2 = 5700000.0 + ((i + 1) / 50) * 35.0;
    std::snprintf(puffer, sizeof puffer,
                  " <HG><HG001>H%d</HG001><HG003>S%d</HG003><HG004>S%d</HG004><HG304>B</HG304><HG307>300</HG307>"
                  "<GO><GO002>H</GO002><GP><GP003>%s</GP003><GP004>%s</GP004></GP><GP><GP003>%s</GP003><GP004>%s</GP004>"
                  "</GP></GO><HI><HI101>%s</HI101><HI104>01.%02d.2024</HI104><HI116>H%d.mpg</HI116>\n",
                  i, i, i + 1, komma(r, "%.3f").c_str(), komma(h, "%.3f").c_str(), komma(r2, "%.3f").c_str(),
                  komma(h2, "%.3f").c_str(), i % 2 ? "G" : "I", 1 + i % 12, i);
    aus << puffer;
    geschrieben += std::strlen(puffer);
    // Same scheme as in zustandsdatenSchreiben: the first finding passes with a count of 0 and
    // then fixes the count for all pipes.
    for (int z = 0; jeInspektion == 0 || z < jeInspektion; ++z) {
      const int st = z * 3450 / std::max(jeInspektion, 1);
      // The position is put together from two integers with the comma in the format, so 1725
      // becomes 17,25 and 5 becomes 0,05.
      std::snprintf(puffer, sizeof puffer,
                    "  <HZ><HZ001>%d,%02d</HZ001><HZ002>%s</HZ002><HZ014>B</HZ014><HZ015>A</HZ015><HZ003>%d</HZ003>"
                    "<HZ006>%d</HZ006><HZ007>%d</HZ007><HZ008>00:%02d:%02d</HZ008><HZ009>H%d_%03d.jpg</HZ009>"
                    "<HZ010>Fl\xFC" "ssigkeitsspur am K\xE4mpfer, Nr. %d</HZ010><HZ206>%d</HZ206><HZ207>3</HZ207></HZ>\n",
                    st / 100, st % 100, kodes[z % 6], z % 40, z % 12, (z + 3) % 12, z / 60 % 60, z % 60, i, z, z, z % 6);
      aus << puffer;
      geschrieben += std::strlen(puffer);
      // Measured again for this format. A finding takes fewer bytes here than in ISYBAU, so the
      // same target size leads to more findings per inspection.
      if (jeInspektion == 0) jeInspektion = static_cast<int>(std::max<std::uint64_t>(10, ziel / kHaltungen / std::strlen(puffer)));
    }
    aus << " </HI></HG>\n";
  }
  aus << "</DATA>\n";
  // As above, the file must be closed before its size is taken.
  aus.close();
  return fs::file_size(datei);
}

// One import to be measured. The name appears in the output and also forms the names of the
// project file and the log, so it must be usable as a file name. The input size is used for the
// label of the result line, and the files are passed to the importer in the given order.
struct Messung {
  std::string name;
  std::uint64_t eingabe = 0;
  std::vector<std::string> dateien;
};

// Ein Lauf von vl3d-import: Spitzenspeicher gegen die Größe der project.json; 1, wenn er scheitert.
int messen(const Messung& m, const fs::path& ordner) {
  const fs::path ziel = ordner / (m.name + ".vl3d"), protokoll = ordner / (m.name + ".log");
  std::vector<std::string> aufruf = {VL3D_IMPORT, "-o", ziel.string()};
  aufruf.insert(aufruf.end(), m.dateien.begin(), m.dateien.end());
  // Blocks until the importer has ended. Its stdout and stderr both land in the log, which is read
  // back below.
  const auto l = vl::bench::kindMessen(aufruf, protokoll);
  std::printf("%s-Import:\n", m.name.c_str());
  std::ifstream log(protokoll);
  // Progress lines and warnings are left out, so that a large import does not flood the output.
  for (std::string zeile; std::getline(log, zeile);)
    if (!zeile.starts_with("…") && !zeile.starts_with("Warnung")) std::printf("  %s\n", zeile.c_str());
  // Covers a failed start and a death by signal too, since kindMessen reports both as -1.
  if (l.status != 0) {
    std::printf("Import gescheitert (Rückgabe %d)\n", l.status);
    return 1;
  }
  // A return code of 0 is not enough: the container must open and contain project.json, whose size
  // is the divisor below.
  auto v = vl::dateiOeffnen(ziel.string());
  if (!v || !(*v)->suche("project.json")) {
    std::printf("Projektdatei nicht lesbar: %s\n", v ? "project.json fehlt" : v.error().c_str());
    return 1;
  }
  const auto projektGroesse = (*v)->suche("project.json")->groesse;
  // The peak arrives in KiB and is converted to bytes, the unit of the entry size. A peak of 600
  // MB for a project.json of 250 MB gives a ratio of 2.40.
  const double spitze = l.maxRssKiB * 1024.0;
  const double verhaeltnis = spitze / static_cast<double>(projektGroesse);
  std::printf("Dauer %.1f s, Spitzenspeicher %.1f MB, project.json %.1f MB, Verhältnis %.2f (Ziel: höchstens 3)\n",
              l.sekunden, spitze / 1e6, projektGroesse / 1e6, verhaeltnis);
  vl::bench::ergebnis(m.name + "-Import " + vl::bench::zahlText("%.0f", m.eingabe / 1e6) + " MB: Spitzenspeicher",
                      vl::bench::zahlText("%.1f MB", spitze / 1e6),
                      vl::bench::zahlText("%.1f MB", projektGroesse / 1e6) + " (project.json)", verhaeltnis);
  // A ratio above 3 is still a success; the goal is printed, not enforced.
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  double mb = 300;
  fs::path ordner;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "-m" && i + 1 < argc) mb = std::atof(argv[++i]);
    else ordner = a;
  }
  // Filled when no folder was given. It lives until main returns, so the files outlast both
  // imports and are then deleted. With a folder from the command line it stays empty and the files
  // left there remain.
  std::optional<vl::bench::Arbeitsordner> eigener;
  if (ordner.empty()) {
    eigener.emplace("isybau-bench");
    ordner = eigener->pfad();
    if (ordner.empty()) return 1;
  }
  fs::create_directories(ordner);
  const fs::path stamm = ordner / "STAMMDATEN.xml", zustand = ordner / "ZUSTANDSDATEN.xml", dwa = ordner / "DWA.xml";
  stammdatenSchreiben(stamm);
  // Megabytes are decimal here: 300 becomes 300,000,000 bytes.
  const auto groesse = zustandsdatenSchreiben(zustand, static_cast<std::uint64_t>(mb * 1e6));
  std::printf("Zustandsdaten: %.1f MB, Stammdaten: %.2f MB, %d Haltungen\n", groesse / 1e6,
              fs::file_size(stamm) / 1e6, kHaltungen);
  int rueckgabe = messen({"ISYBAU", groesse, {stamm.string(), zustand.string()}}, ordner);
  // The large file goes before the next one is written, so the disk does not have to hold both
  // inputs at once.
  fs::remove(zustand);
  const auto dwaGroesse = dwaSchreiben(dwa, static_cast<std::uint64_t>(mb * 1e6));
  std::printf("DWA-M 150: %.1f MB, %d Haltungen\n", dwaGroesse / 1e6, kHaltungen);
  // The second import runs even if the first one failed, and |= keeps the failure of either in the
  // return value.
  rueckgabe |= messen({"DWA-M-150", dwaGroesse, {dwa.string()}}, ordner);
  return rueckgabe;
}
