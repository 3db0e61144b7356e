// medien_suche.cpp – Verzeichnis des Medienordners, einmal gelesen.
#include "medien_suche.hpp"

#include <algorithm>
#include <system_error>
#include <vector>

namespace vl::imp {

namespace fs = std::filesystem;

// Indexes the regular files below a folder once, by lower-cased file name, and answers lookups
// from that map without touching the disk again. The constructor and finde both pass names through
// kleinSchreiben; the two sides must fold alike or lookups miss.
std::string kleinSchreiben(std::string_view text) {
  std::string s(text);
  for (std::size_t i = 0; i < s.size(); ++i) {
    auto c = static_cast<unsigned char>(s[i]);
    if (c >= 'A' && c <= 'Z') {
      s[i] = static_cast<char>(c + 32);
    } else if (c == 0xC3 && i + 1 < s.size()) {
      // U+00C0 … U+00DE ohne × (U+00D7): zweites Byte 0x80 … 0x9E
      const auto d = static_cast<unsigned char>(s[i + 1]);
      // Ä is C3 84 and becomes ä, C3 A4; the byte length stays the same.
      if (d >= 0x80 && d <= 0x9E && d != 0x97) s[i + 1] = static_cast<char>(d + 0x20);
      ++i;
    }
  }
  return s;
}

std::string_view dateiName(std::string_view pfad) {
  const auto p = pfad.find_last_of("/\\");
  return p == std::string_view::npos ? pfad : pfad.substr(p + 1);
}

// An error ends the walk without an exception; files found so far stay in the index, and an
// unreadable folder leaves it empty.
MedienSuche::MedienSuche(const fs::path& ordner) {
  std::error_code ec;
  std::vector<fs::path> alle;
  for (fs::recursive_directory_iterator it(ordner, fs::directory_options::skip_permission_denied, ec), ende;
       !ec && it != ende; it.increment(ec))
    if (it->is_regular_file(ec)) alle.push_back(it->path());
  // Feste Reihenfolge: bei gleichen Namen in zwei Ordnern gewinnt immer derselbe.
  std::sort(alle.begin(), alle.end());
  // emplace does not overwrite, so the path that sorts first keeps the name.
  for (const auto& p : alle) dateien_.emplace(kleinSchreiben(p.filename().string()), p);
}

std::optional<fs::path> MedienSuche::finde(std::string_view name) const {
  const auto it = dateien_.find(kleinSchreiben(dateiName(name)));
  if (it == dateien_.end()) return std::nullopt;
  return it->second;
}

}  // namespace vl::imp
