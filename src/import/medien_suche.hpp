// medien_suche.hpp – Fotos und Filme eines Medienordners nach ihrem Namen finden.
#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vl::imp {

// Wie weit die Suche reicht. Ohne Tiefe: alle Unterordner. Was unter `ausser` liegt, zählt nicht.
struct MedienGrenzen {
  std::optional<int> tiefe;  // so viele Ordnerebenen unter dem Medienordner, 0: nur er selbst
  std::filesystem::path ausser;
};

struct MedienDatei {
  std::filesystem::path name;  // wie im Medienordner gefunden, relativ zu ihm
  std::filesystem::path echt;  // aufgelöst: eine gewöhnliche Datei im Medienordner
};

// Die Dateien, die ein Projekt aus dem Ordner übernehmen darf, nach Namen geordnet: nur gewöhnliche
// Dateien, die nach dem Auflösen von Verweisen im Ordner liegen, ohne versteckte Dateien und Ordner
// (Name mit „.“ vorn) auf dem Weg dorthin. Ordnerverweise werden nicht betreten. So gelangt kein
// Schlüssel aus ~/.ssh und nichts aus /proc über einen Verweis in ein weitergegebenes Projekt.
std::vector<MedienDatei> medienDateien(const std::filesystem::path& ordner, const MedienGrenzen& grenzen = {});

// Inspektionsprogramme schreiben Namen oft in anderer Schreibung als die Dateien auf dem Datenträger
// und legen sie in Unterordner. Gesucht wird darum im Ordner mit Unterordnern, nach dem Dateinamen
// allein, ohne Unterschied von Groß- und Kleinbuchstaben.
class MedienSuche {
 public:
  explicit MedienSuche(const std::filesystem::path& ordner, const MedienGrenzen& grenzen = {});
  // Der Name darf einen Pfad tragen (mit „/“ oder „\“); nur sein letzter Teil zählt. Ergebnis ist
  // die aufgelöste Datei.
  std::optional<std::filesystem::path> finde(std::string_view name) const;

 private:
  std::map<std::string, std::filesystem::path> dateien_;  // klein geschriebener Name → Datei
};

// Kleinbuchstaben für ASCII und die Buchstaben von Latin-1 (Ä → ä) in UTF-8.
std::string kleinSchreiben(std::string_view text);

// Letzter Teil eines Pfads mit „/“ oder „\“.
std::string_view dateiName(std::string_view pfad);

}  // namespace vl::imp
