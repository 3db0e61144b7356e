// medien_suche.hpp – Fotos und Filme eines Medienordners nach ihrem Namen finden.
#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace vl::imp {

// Inspektionsprogramme schreiben Namen oft in anderer Schreibung als die Dateien auf dem Datenträger
// und legen sie in Unterordner. Gesucht wird darum im ganzen Ordner, nach dem Dateinamen allein,
// ohne Unterschied von Groß- und Kleinbuchstaben.
class MedienSuche {
 public:
  explicit MedienSuche(const std::filesystem::path& ordner);
  // Der Name darf einen Pfad tragen (mit „/“ oder „\“); nur sein letzter Teil zählt.
  std::optional<std::filesystem::path> finde(std::string_view name) const;

 private:
  std::map<std::string, std::filesystem::path> dateien_;  // klein geschriebener Name → Datei
};

// Kleinbuchstaben für ASCII und die Buchstaben von Latin-1 (Ä → ä) in UTF-8.
std::string kleinSchreiben(std::string_view text);

// Letzter Teil eines Pfads mit „/“ oder „\“.
std::string_view dateiName(std::string_view pfad);

}  // namespace vl::imp
