// Projektdateien aus fremden Werkzeugen: Info-ZIP und Pythons zipfile schreiben
// sie zur Laufzeit; jeder Eintrag muss Byte für Byte wieder herauskommen.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "datei_quelle.hpp"
#include "temp_ordner.hpp"
#include "verzeichnis.hpp"

namespace {

namespace fs = std::filesystem;
using vltest::TempOrdner;

// Creates the parent folders first, so entries such as "media/foto.jpg" need no preparation. The
// stream closes on return, before an external tool reads the file.
void schreiben(const fs::path& p, const std::string& s) {
  fs::create_directories(p.parent_path());
  std::ofstream aus(p, std::ios::binary | std::ios::trunc);
  aus << s;
}
// A file that cannot be opened yields an empty string, which is why the test checks the archive
// for emptiness before going on.
std::string lesen(const fs::path& p) {
  std::ifstream ein(p, std::ios::binary);
  std::stringstream s;
  s << ein.rdbuf();
  return s.str();
}

// Einträge in der Reihenfolge, in der die Werkzeuge sie schreiben; "media/" ist
// der Ordnereintrag.
const std::vector<std::string> kNamen = {"manifest.json",  "project.json",
                                         "media/",         "media/foto.jpg",
                                         "media/leer.bin", "media/Schacht_\xC3\xA4.txt"};

// The keys must match kNamen: that list decides what the tools pack, this map what is expected.
// The folder "media/" is included with empty content because it counts as an entry of its own.
std::map<std::string, std::string> eingaben() {
  std::string projekt = R"({"projekt":"Sammler Nord","haltungen":[)";
  // Each object ends with a comma, for i = 0 {"von":"S0","nach":"S1"}, and the empty object
  // appended afterwards keeps the list valid JSON.
  for (int i = 0; i < 60; ++i)
    projekt +=
        R"({"von":"S)" + std::to_string(i) + R"(","nach":"S)" + std::to_string(i + 1) + "\"},";
  projekt += "{}]}";
  // At 70000 bytes the photo is longer than 65535, so the entries packed after it start at offsets
  // that no longer fit into 16 bits.
  std::string foto(70000, '\0');
  for (std::size_t i = 0; i < foto.size(); ++i)
    foto[i] = static_cast<char>((i * 2654435761u) >> 13);
  return {{"manifest.json", R"({"format":1})"},
          {"project.json", projekt},
          {"media/", ""},
          {"media/foto.jpg", foto},
          {"media/leer.bin", ""},
          {"media/Schacht_\xC3\xA4.txt", "Schacht mit Umlaut im Namen\n"}};
}

// Schreibt über Pythons zipfile; `art` wählt die Spielart.
constexpr const char* kPythonSkript = R"(import os, sys, zipfile
ziel, quelle, art = sys.argv[1], sys.argv[2], sys.argv[3]
namen = sys.argv[4:]
if art == 'grenze':
    # Mit herabgesetzten Grenzen schreibt zipfile ZIP64-Felder und -Endsatz schon für kleine Dateien.
    zipfile.ZIP64_LIMIT = 0
    zipfile.ZIP_FILECOUNT_LIMIT = 0
with zipfile.ZipFile(ziel, 'w', compression=zipfile.ZIP_STORED) as zf:
    for n in namen:
        if n.endswith('/'):
            zf.writestr(zipfile.ZipInfo(n), b'')
            continue
        with open(os.path.join(quelle, n), 'rb') as f:
            daten = f.read()
        if art == 'force_zip64':
            with zf.open(n, 'w', force_zip64=True) as f:
                f.write(daten)
        else:
            zf.writestr(n, daten)
    if art == 'kommentar':
        zf.comment = (b'Kommentar zur Projektdatei. ' * 3000)[:65535]
)";

// The shell's exit status 0 means the tool was found. The name goes into the command unquoted, so
// it must be a plain word.
bool vorhanden(const std::string& werkzeug) {
  return std::system(("command -v " + werkzeug + " >/dev/null 2>&1").c_str()) == 0;
}

struct Fall {
  const char* was;
  const char* werkzeug;
  std::string befehl;  // in den Eingabeordner gewechselt; $ZIEL ist die Zieldatei
  // Whether the archive must contain the ZIP64 end record. It is false for force_zip64, which puts
  // ZIP64 data into the local header only.
  bool zip64Endsatz;
};

TEST(FremdeContainer, OeffnenSichVollstaendig) {
  TempOrdner ordner;
  // The input has its own subfolder; script, log and archives lie one level above it, which is why
  // the commands call ../schreiben.py.
  const fs::path eingabe = ordner.pfad() / "eingabe";
  const auto inhalte = eingaben();
  for (const auto& [name, inhalt] : inhalte) {
    if (name.ends_with('/'))
      fs::create_directories(eingabe / name);
    else
      schreiben(eingabe / name, inhalt);
  }
  schreiben(ordner.pfad() / "schreiben.py", kPythonSkript);
  std::string namenArg;
  // The single quotes protect the UTF-8 name from the shell; a name containing such a quote would
  // break the command.
  for (const auto& n : kNamen) namenArg += " '" + n + "'";
  const std::string py = "python3 ../schreiben.py \"$ZIEL\" . ";

  const Fall faelle[] = {
      {"Info-ZIP zip -0", "zip", "zip -q -0 \"$ZIEL\"" + namenArg, false},
      {"Info-ZIP zip -0 -fz (ZIP64)", "zip", "zip -q -0 -fz \"$ZIEL\"" + namenArg, true},
      {"Python zipfile, ZIP_STORED", "python3", py + "einfach" + namenArg, false},
      {"Python zipfile, force_zip64 (ZIP64 im lokalen Kopf)", "python3",
       py + "force_zip64" + namenArg, false},
      {"Python zipfile, ZIP64-Felder und -Endsatz", "python3", py + "grenze" + namenArg, true},
      {"Python zipfile, Archivkommentar mit 65.535 Bytes", "python3", py + "kommentar" + namenArg,
       false},
  };
  int nummer = 0;
  for (const auto& f : faelle) {
    SCOPED_TRACE(f.was);
    // A missing tool counts as a failure, not as a skipped test, but the remaining cases still
    // run.
    if (!vorhanden(f.werkzeug)) {
      ADD_FAILURE() << "Werkzeug „" << f.werkzeug
                    << "“ fehlt; scripts/einrichten.sh installiert es (Debian-Paket " << f.werkzeug
                    << ")";
      continue;
    }
    // A new number per case is needed because zip adds to an existing archive instead of starting
    // over.
    const fs::path ziel = ordner.pfad() / ("fremd" + std::to_string(++nummer) + ".vl3d");
    const fs::path protokoll = ordner.pfad() / "protokoll.txt";
    const std::string befehl = "cd '" + eingabe.string() + "' && ZIEL='" + ziel.string() + "' && " +
                               f.befehl + " >'" + protokoll.string() + "' 2>&1";
    ASSERT_EQ(std::system(befehl.c_str()), 0) << befehl << "\n" << lesen(protokoll);

    const std::string roh = lesen(ziel);
    ASSERT_FALSE(roh.empty());
    // Looks for the signature of the ZIP64 end record in the raw bytes. Without this, a tool that
    // ignored its option would leave the intended variant untested while the test stayed green.
    EXPECT_EQ(roh.find("PK\x06\x06") != std::string::npos, f.zip64Endsatz)
        << "das Werkzeug hat nicht die erwartete Spielart geschrieben";

    auto v = vl::dateiOeffnen(ziel.string());
    ASSERT_TRUE(v) << v.error();
    EXPECT_EQ((*v)->name, ziel.filename().string());
    EXPECT_EQ((*v)->dateiGroesse, roh.size());
    // Comparing the counts catches surplus entries, which the lookup by name below would not
    // notice.
    ASSERT_EQ((*v)->eintraege.size(), inhalte.size());
    for (const auto& [name, inhalt] : inhalte) {
      SCOPED_TRACE(name);
      const vl::Eintrag* e = (*v)->suche(name);
      ASSERT_NE(e, nullptr);
      EXPECT_EQ(e->groesse, inhalt.size());
      auto o = vl::datenOffset(**v, *e);
      ASSERT_TRUE(o) << o.error();
      // A local header has 30 fixed bytes, then the name, then an extra field of varying length,
      // hence "at least": for "manifest.json" the data starts 43 bytes or more after the header.
      EXPECT_GE(*o, e->kopfOffset + 30 + name.size());
      // Every variant stores without compression, so the bytes at this offset are the content
      // itself. For the folder and the empty file the length is zero, and the read must still
      // succeed.
      auto b = (*v)->quelle->lesen(*o, e->groesse);
      ASSERT_TRUE(b) << b.error();
      EXPECT_TRUE(std::string(b->begin(), b->end()) == inhalt) << "Inhalt weicht ab";
    }
  }
}

}  // namespace
