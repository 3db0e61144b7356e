// medien_suche.cpp – Verzeichnis des Medienordners, einmal gelesen.
#include "medien_suche.hpp"

#include <algorithm>
#include <system_error>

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

namespace {

bool verborgen(const fs::path& teil) {
  const auto& n = teil.native();
  return !n.empty() && n.front() == '.';
}

// Liegt p unter ordner (beide aufgelöst), ohne Umweg über „..“ – und, wenn verlangt, ohne
// verborgenen Teil dazwischen?
bool unter(const fs::path& p, const fs::path& ordner, bool nurSichtbar) {
  const fs::path relativ = p.lexically_relative(ordner);
  if (relativ.empty()) return false;
  for (const auto& teil : relativ)
    if (teil.empty() || teil == ".." || (nurSichtbar && verborgen(teil))) return false;
  return true;
}

}  // namespace

std::vector<MedienDatei> medienDateien(const fs::path& ordner, const MedienGrenzen& grenzen) {
  std::vector<MedienDatei> liste;
  std::error_code ec;
  const fs::path wurzel = fs::canonical(ordner, ec);
  if (ec) return liste;
  const fs::path ausser = grenzen.ausser.empty() ? fs::path() : fs::weakly_canonical(grenzen.ausser, ec);
  const auto ausgenommen = [&](const fs::path& p) {
    return !ausser.empty() && (p == ausser || unter(p, ausser, false));
  };
  ec.clear();
  // Ohne follow_directory_symlink: ein Ordnerverweis wird nicht betreten, also auch keine Schleife.
  for (fs::recursive_directory_iterator it(wurzel, fs::directory_options::skip_permission_denied, ec), ende;
       !ec && it != ende; it.increment(ec)) {
    const fs::path& p = it->path();
    std::error_code egal;
    const fs::file_status art = it->symlink_status(egal);
    if (egal) continue;
    if (fs::is_directory(art)) {
      if (verborgen(p.filename()) || ausgenommen(p) || (grenzen.tiefe && it.depth() >= *grenzen.tiefe))
        it.disable_recursion_pending();
      continue;
    }
    // FIFOs, Geräte und Sockel werden nie geöffnet: ein Lesen davon könnte ewig warten.
    if (verborgen(p.filename()) || (!fs::is_regular_file(art) && !fs::is_symlink(art))) continue;
    fs::path echt = p;
    if (fs::is_symlink(art)) {
      echt = fs::canonical(p, egal);
      if (egal || !fs::is_regular_file(fs::status(echt, egal)) || !unter(echt, wurzel, true)) continue;
    }
    if (ausgenommen(echt)) continue;
    liste.push_back({p.lexically_relative(wurzel), std::move(echt)});
  }
  // Feste Reihenfolge: bei gleichen Namen in zwei Ordnern gewinnt immer derselbe.
  std::sort(liste.begin(), liste.end(), [](const MedienDatei& a, const MedienDatei& b) { return a.name < b.name; });
  return liste;
}

MedienSuche::MedienSuche(const fs::path& ordner, const MedienGrenzen& grenzen) {
  for (auto& d : medienDateien(ordner, grenzen))
    dateien_.emplace(kleinSchreiben(d.name.filename().string()), std::move(d.echt));
}

std::optional<fs::path> MedienSuche::finde(std::string_view name) const {
  const auto it = dateien_.find(kleinSchreiben(dateiName(name)));
  if (it == dateien_.end()) return std::nullopt;
  return it->second;
}

}  // namespace vl::imp
