// desktop_registrierung.cpp – Anmeldung beim Desktop des Benutzers: Dateien nach XDG schreiben, Caches
// erneuern, beim Abmelden genau diese Dateien entfernen.
#include "desktop_registrierung.hpp"

#include <filesystem>
#include <fstream>

#include "utf8.hpp"

namespace vl::shell {

namespace fs = std::filesystem;

namespace {

// Installs and removes the user's desktop files below one data folder, with registrieren and
// abmelden as the two directions. Registering builds a list of relative paths and contents, writes
// each file through a part file and then lets the desktop's helper programs refresh their caches.
// Unregistering deletes the same paths, refreshes the caches and finally clears leftovers and
// empty folders. Both directions take their paths from the two constants and symbolPfad, so after
// a change there, files written under the old path are no longer found.
const std::string kDesktopPfad = "applications/" + std::string(kAppKennung) + ".desktop";
const std::string kMimePfad = "mime/packages/velorin-viewer.xml";

// The edge length appears twice in the folder name: 48 gives
// icons/hicolor/48x48/apps/de.velorin.Viewer.png.
std::string symbolPfad(int groesse) {
  const std::string g = std::to_string(groesse);
  return "icons/hicolor/" + g + "x" + g + "/apps/" + std::string(kAppKennung) + ".png";
}

// Über eine Teildatei, damit ein Desktop, der gerade liest, nie eine halbe Datei sieht.
Ergebnis<void> schreiben(const fs::path& ziel, std::string_view inhalt) {
  std::error_code ec;
  fs::create_directories(ziel.parent_path(), ec);
  if (ec) return fehler("Ordner nicht anlegbar (" + ziel.parent_path().string() + "): " + ec.message());
  // The part file sits next to its target, so the later rename stays within one file system and
  // replaces an existing file in a single step.
  fs::path teil = ziel;
  teil += ".vl-teil";
  {
    std::ofstream aus(teil, std::ios::binary | std::ios::trunc);
    aus.write(inhalt.data(), static_cast<std::streamsize>(inhalt.size()));
    // A failed open or write leaves the stream in an error state, so this one test after flushing
    // covers opening, writing and flushing. The enclosing block closes the file before it is
    // renamed.
    if (!aus.flush()) {
      fs::remove(teil, ec);
      return fehler("Nicht schreibbar: " + ziel.string());
    }
  }
  fs::rename(teil, ziel, ec);
  if (ec) {
    // A second error code keeps the cleanup from overwriting ec, whose message is still needed for
    // the answer.
    std::error_code egal;
    fs::remove(teil, egal);
    return fehler("Nicht schreibbar (" + ziel.string() + "): " + ec.message());
  }
  return {};
}

// Caches der drei Ordner erneuern; ein fehlendes Hilfsprogramm ist ein Hinweis, kein Fehler:
// die Dateien liegen richtig, der Desktop liest sie spätestens nach dessen Lauf.
void cachesErneuern(const fs::path& daten, const ProgrammAufruf& aufruf, const Ausgabe& ausgabe) {
  std::vector<std::vector<std::string>> aufrufe = {
      {"update-desktop-database", "-q", (daten / "applications").string()},
      {"update-mime-database", (daten / "mime").string()},
  };
  // Ohne vorhandenen Symbol-Cache sucht GTK die Symbole selbst; ein vorhandener muss erneuert werden.
  const fs::path hicolor = daten / "icons/hicolor";
  std::error_code ec;
  if (fs::exists(hicolor / "icon-theme.cache", ec))
    aufrufe.push_back({"gtk-update-icon-cache", "-q", "-f", "-t", hicolor.string()});
  for (const auto& a : aufrufe) {
    // The folder must be the last argument of each call: it is tested for existence here and named
    // in the messages. A folder that does not exist has no cache to refresh and is skipped
    // silently.
    if (!fs::exists(a.back(), ec)) continue;
    const auto code = aufruf(a);
    if (!code) ausgabe("Hinweis: " + a[0] + " fehlt, der Cache in " + a.back() + " bleibt alt");
    else if (*code != 0) ausgabe("Hinweis: " + a[0] + " endete mit " + std::to_string(*code) + " für " + a.back());
    else ausgabe("Cache erneuert: " + a.back());
  }
}

bool hatDesktopDateien(const fs::path& ordner) {
  std::error_code ec;
  // A missing folder sets ec and ends the loop at once, so it counts as having no desktop entries.
  // Subfolders are searched too.
  for (fs::recursive_directory_iterator it(ordner, ec), ende; !ec && it != ende; it.increment(ec))
    if (it->path().extension() == ".desktop") return true;
  return false;
}

// Leere Ordner auf dem Weg von `pfad` bis unter den Datenordner entfernen.
void leereOrdnerEntfernen(const fs::path& daten, fs::path pfad) {
  std::error_code ec;
  // Climbs from the file's folder towards the data folder and stops at the first one that is not
  // empty, is missing or cannot be removed. For an icon the order is apps, 16x16, hicolor, icons;
  // the data folder itself is never removed.
  for (pfad = pfad.parent_path(); pfad != daten && pfad.native().starts_with(daten.native()); pfad = pfad.parent_path())
    if (!fs::is_empty(pfad, ec) || ec || !fs::remove(pfad, ec)) return;
}

}  // namespace

Ergebnis<std::string> execWert(const std::string& programm) {
  if (utf8Bereinigt(programm) != programm) return fehler("Der Programmpfad ist kein gültiges UTF-8: " + utf8Bereinigt(programm));
  std::string wert = "\"";
  // Two layers of escaping are applied in one pass: /opt/a$b becomes "/opt/a\\$b", and one
  // backslash in the path becomes four. A percent sign is doubled because Exec would otherwise
  // read it as the start of a field code such as %u.
  for (const char z : programm) {
    if (static_cast<unsigned char>(z) < 0x20 || z == 0x7f) return fehler("Der Programmpfad enthält Steuerzeichen: " + programm);
    switch (z) {
      // In Anführungszeichen werden " ` $ \ mit \ geschützt; der Schlüsselwert verdoppelt jedes \ noch einmal.
      case '"': case '`': case '$': wert += "\\\\"; wert += z; break;
      case '\\': wert += "\\\\\\\\"; break;
      case '%': wert += "%%"; break;
      default: wert += z;
    }
  }
  return wert + "\"";
}

Ergebnis<std::string> desktopEintragFuer(std::string_view vorlage, const std::string& programm) {
  auto exec = execWert(programm);
  if (!exec) return fehler(exec.error());
  std::string aus;
  bool ersetzt = false;
  for (std::size_t a = 0; a < vorlage.size();) {
    auto e = vorlage.find('\n', a);
    if (e == std::string_view::npos) e = vorlage.size();
    std::string_view zeile = vorlage.substr(a, e - a);
    if (zeile.starts_with("Exec=")) {
      // The text from the last space onwards is kept, so the field code survives: with the program
      // /opt/v, "Exec=velorin-viewer %u" becomes "Exec="/opt/v" %u".
      const auto feld = zeile.rfind(' ');
      aus += "Exec=" + *exec + std::string(zeile.substr(feld)) + "\n";
      ersetzt = true;
    } else {
      aus += std::string(zeile) + "\n";
    }
    // Steps over the line break. A last line without one also ends the loop here, and in the
    // result it does get a line break.
    a = e + 1;
  }
  if (!ersetzt) return fehler("Der Desktop-Eintrag hat keine Zeile Exec=");
  return aus;
}

std::vector<std::pair<std::string, std::string>> anmeldungsDateien(const DesktopDateien& dateien,
                                                                   const std::string& desktopEintrag) {
  std::vector<std::pair<std::string, std::string>> aus = {{kDesktopPfad, desktopEintrag},
                                                          {kMimePfad, std::string(dateien.mimeTyp)}};
  for (const auto& [groesse, png] : dateien.symbole)
    aus.emplace_back(symbolPfad(groesse), std::string(png.begin(), png.end()));
  return aus;
}

Ergebnis<void> registrieren(const std::string& datenOrdner, const std::string& programm, const DesktopDateien& dateien,
                            const ProgrammAufruf& aufruf, const Ausgabe& ausgabe) {
  auto eintrag = desktopEintragFuer(dateien.desktopEintrag, programm);
  if (!eintrag) return fehler(eintrag.error());
  const fs::path daten(datenOrdner);
  // Stops at the first file that cannot be written; files written before it stay in place and the
  // caches are not refreshed.
  for (const auto& [pfad, inhalt] : anmeldungsDateien(dateien, *eintrag)) {
    if (auto ok = schreiben(daten / pfad, inhalt); !ok) return ok;
    ausgabe("Geschrieben: " + (daten / pfad).string());
  }
  cachesErneuern(daten, aufruf, ausgabe);
  return {};
}

Ergebnis<void> abmelden(const std::string& datenOrdner, const ProgrammAufruf& aufruf, const Ausgabe& ausgabe) {
  const fs::path daten(datenOrdner);
  std::vector<std::string> pfade = {kDesktopPfad, kMimePfad};
  // The icon sizes are listed here because abmelden does not receive the DesktopDateien. An icon
  // registered in a size outside this list would stay behind.
  for (const int g : {16, 24, 32, 48, 64, 128, 256}) pfade.push_back(symbolPfad(g));
  bool etwas = false;
  for (const auto& pfad : pfade) {
    std::error_code ec;
    // remove returns false without an error for a file that does not exist, so a partial
    // registration can be removed as well; only a real error ends the loop.
    if (fs::remove(daten / pfad, ec)) {
      ausgabe("Entfernt: " + (daten / pfad).string());
      etwas = true;
    } else if (ec) {
      return fehler("Nicht entfernbar (" + (daten / pfad).string() + "): " + ec.message());
    }
  }
  if (!etwas) {
    ausgabe("Nichts zu entfernen: Velorin Viewer war in " + datenOrdner + " nicht angemeldet");
    return {};
  }
  // The refresh has to come before the cleanup below: the helpers may write their cache files
  // anew, and they are skipped once their folder is gone.
  cachesErneuern(daten, aufruf, ausgabe);
  // Caches, die nur noch für nichts stehen, gehen mit: ohne Desktop-Einträge die MIME-Zuordnung der
  // Anwendungen, ohne MIME-Pakete die ganze daraus erzeugte Datenbank.
  std::error_code ec;
  if (!hatDesktopDateien(daten / "applications")) fs::remove(daten / "applications/mimeinfo.cache", ec);
  if (fs::is_directory(daten / "mime/packages", ec) && fs::is_empty(daten / "mime/packages", ec)) fs::remove_all(daten / "mime", ec);
  for (const auto& pfad : pfade) leereOrdnerEntfernen(daten, daten / pfad);
  return {};
}

Ergebnis<std::string> datenOrdnerDesBenutzers(const std::function<std::optional<std::string>(const char*)>& umgebung) {
  // An empty or relative XDG_DATA_HOME is passed over just like an unset one, and HOME decides
  // instead.
  if (const auto xdg = umgebung("XDG_DATA_HOME"); xdg && xdg->starts_with("/")) return *xdg;
  const auto home = umgebung("HOME");
  if (!home || !home->starts_with("/")) return fehler("Weder XDG_DATA_HOME noch HOME nennen einen absoluten Ordner");
  return *home + "/.local/share";
}

}  // namespace vl::shell
