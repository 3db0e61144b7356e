// seite-bauen – Bauwerkzeug der Viewer-Seite.
//   seite-bauen html VORLAGE ZIEL FASSUNG MODULE HAUPTSKRIPT...   fügt die Hauptskripte in der
//       gegebenen Reihenfolge als Inline-Skript an die Marke <!-- @haupt --> der Vorlage, je Modul der
//       Liste MODULE (Namen mit Komma getrennt) eine Skript-Marke in dieser Reihenfolge an die Marke
//       <!-- @module --> und setzt die Fassung an jede Marke @FASSUNG@.
//   seite-bauen einbetten ORDNER ZIELORDNER       komprimiert jede Datei des Ordners mit Brotli
//       und schreibt seite_daten.S (die Bytes) und seite_liste.cpp (Pfad, Typ, Skript-Hashes).
//   seite-bauen skript QUELLE ZIEL.cpp NAME       bettet ein Skript, das die App in die Seite einfügt,
//       als Text `NAME` mit seinem CSP-Hash `NAMEHash` ein (im Namensraum vl).
#include <brotli/encode.h>
#include <sodium.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "skript_hashes.hpp"

namespace fs = std::filesystem;

namespace {

// Prepares the viewer page at build time, in one of three modes chosen by the first argument. html
// assembles a page from template and scripts, einbetten turns a finished folder into compressed
// files plus assembler and C++ sources, and skript turns one script into C++ constants. They share
// reading, writing and literal escaping, and report failures by exceptions that main turns into
// exit code 1. Since einbetten hashes the inline scripts as it finds them, html has to have
// produced its page before.
std::string lesen(const fs::path& p) {
  std::ifstream ein(p, std::ios::binary);
  if (!ein) throw std::runtime_error("kann nicht gelesen werden: " + p.string());
  std::stringstream s;
  // Binary mode above keeps the bytes exact, which hashes and lengths rely on. An empty file only
  // sets a fail bit on s; the result is then an empty string.
  s << ein.rdbuf();
  return s.str();
}

// Schreibt nur, wenn sich der Inhalt ändert, damit Ninja nicht unnötig neu übersetzt.
void schreiben(const fs::path& p, const std::string& inhalt) {
  if (fs::exists(p) && lesen(p) == inhalt) return;
  fs::create_directories(p.parent_path());
  std::ofstream aus(p, std::ios::binary);
  aus << inhalt;
  if (!aus) throw std::runtime_error("kann nicht geschrieben werden: " + p.string());
}

int html(int argc, char** argv) {
  std::string vorlage = lesen(argv[2]);
  // The directive counts only as the first statement. All main scripts end up in one element, so
  // it covers them all.
  std::string skript = "\n'use strict';\n";
  for (int i = 6; i < argc; ++i) {
    skript += "\n// ---- " + fs::path(argv[i]).filename().string() + "\n";
    skript += lesen(argv[i]);
  }
  const std::string marke = "<!-- @haupt -->";
  const auto pos = vorlage.find(marke);
  if (pos == std::string::npos) throw std::runtime_error("Marke <!-- @haupt --> fehlt in der Vorlage");
  // The HTML parser would end the element at this text even inside a string literal, and the rest
  // of the script would become page content.
  if (skript.find("</script") != std::string::npos) throw std::runtime_error("Hauptskript enthält </script");
  vorlage.replace(pos, marke.size(), "<script>" + skript + "</script>");
  std::string module;
  std::stringstream namen(argv[5]);
  for (std::string name; std::getline(namen, name, ',');) {
    // Skips gaps, so "a,,b" gives two tags and an empty list gives none.
    if (name.empty()) continue;
    module += (module.empty() ? "" : "\n") + ("<script src=\"" + name + ".js\"></script>");
  }
  const std::string modulMarke = "<!-- @module -->";
  const auto modulPos = vorlage.find(modulMarke);
  if (modulPos == std::string::npos) throw std::runtime_error("Marke <!-- @module --> fehlt in der Vorlage");
  vorlage.replace(modulPos, modulMarke.size(), module);
  const std::string fassung = argv[4], fassungsMarke = "@FASSUNG@";
  // Runs last and therefore also reaches marks inside the inserted scripts. The search resumes
  // behind the inserted text, so a version that contains the mark itself cannot loop forever.
  for (auto f = vorlage.find(fassungsMarke); f != std::string::npos; f = vorlage.find(fassungsMarke, f + fassung.size()))
    vorlage.replace(f, fassungsMarke.size(), fassung);
  schreiben(argv[3], vorlage);
  return 0;
}

std::string brotli(const std::string& daten) {
  std::string aus(BrotliEncoderMaxCompressedSize(daten.size()) + 64, '\0');
  // In: the capacity of the buffer. Out: the compressed length, to which aus is then cut.
  std::size_t laenge = aus.size();
  if (!BrotliEncoderCompress(BROTLI_MAX_QUALITY, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC, daten.size(),
                             reinterpret_cast<const std::uint8_t*>(daten.data()), &laenge,
                             reinterpret_cast<std::uint8_t*>(aus.data())))
    throw std::runtime_error("Brotli-Kompression fehlgeschlagen");
  aus.resize(laenge);
  return aus;
}

// Yields a pure ASCII literal: "ü" in UTF-8 becomes \303\274. Octal escapes end after three
// digits, so a newline followed by 7 becomes \0127 and is still read as two characters; a hex
// escape would swallow following hex digits. The unsigned char keeps bytes from 0x80 up from
// turning negative.
std::string cppText(const std::string& s) {
  std::string aus = "\"";
  for (unsigned char c : s) {
    if (c == '"' || c == '\\') aus += '\\', aus += static_cast<char>(c);
    else if (c < 0x20 || c >= 0x7F) {
      char b[8];
      std::snprintf(b, sizeof b, "\\%03o", c);
      aus += b;
    } else aus += static_cast<char>(c);
  }
  return aus + "\"";
}

int einbetten(char** argv) {
  const fs::path ordner = argv[2], ziel = argv[3];
  std::vector<fs::path> dateien;
  for (const auto& e : fs::recursive_directory_iterator(ordner))
    if (e.is_regular_file()) dateien.push_back(fs::relative(e.path(), ordner));
  // Directory iteration has no fixed order. Sorting gives the same files the same numbers on every
  // run, so schreiben finds unchanged output and leaves it alone.
  std::sort(dateien.begin(), dateien.end());

  std::string s = "/* erzeugt von seite-bauen */\n";
  std::string cpp = "// erzeugt von seite-bauen\n#include \"seite.hpp\"\n\nnamespace vl {\n\n";
  std::string liste;
  for (std::size_t i = 0; i < dateien.size(); ++i) {
    const std::string pfad = dateien[i].generic_string();
    const std::string inhalt = lesen(ordner / dateien[i]);
    const fs::path br = ziel / "br" / (std::to_string(i) + ".br");
    schreiben(br, brotli(inhalt));
    // The number i ties together the .br file, the symbol and the list entry. It also keeps
    // characters out of the symbol that paths may contain but assembler names may not.
    const std::string sym = "vl_seite_" + std::to_string(i);
    // The absolute path makes .incbin independent of the directory the assembler runs in.
    s += "  .section .rodata\n  .balign 16\n  .global " + sym + "\n" + sym + ":\n  .incbin \"" +
         fs::absolute(br).string() + "\"\n";
    cpp += "extern \"C\" const unsigned char " + sym + "[];\n";
    std::string hashes = "{";
    // Hashed from the uncompressed text, because that is what the browser sees and compares.
    if (pfad.ends_with(".html"))
      for (const auto& h : vl::inlineSkriptHashes(inhalt)) hashes += cppText(h) + ",";
    hashes += "}";
    liste += "      {" + cppText(pfad) + ", " + sym + ", " + std::to_string(fs::file_size(br)) + "u, " +
             std::to_string(inhalt.size()) + "u, " + hashes + "},\n";
  }
  // Marks the object as not needing an executable stack; without this note GNU linkers may assume
  // that hand-written assembler does.
  s += "  .section .note.GNU-stack,\"\",@progbits\n";
  cpp += "\nconst std::vector<SeitenAsset>& seitenAssets() {\n  static const std::vector<SeitenAsset> assets = {\n" +
         liste + "  };\n  return assets;\n}\n\n}  // namespace vl\n";
  schreiben(ziel / "seite_daten.S", s);
  schreiben(ziel / "seite_liste.cpp", cpp);
  return 0;
}

int skript(char** argv) {
  const std::string text = lesen(argv[2]);
  const std::string name = argv[4];
  std::string cpp = "// erzeugt von seite-bauen\n#include <string_view>\n\nnamespace vl {\n\n";
  // A const at namespace scope is local to its source file unless it was declared extern first.
  cpp += "extern const std::string_view " + name + ", " + name + "Hash;\n";
  // The explicit length keeps text after a zero byte, where the constructor from a plain literal
  // would stop.
  cpp += "const std::string_view " + name + "(" + cppText(text) + ", " + std::to_string(text.size()) + "u);\n";
  cpp += "const std::string_view " + name + "Hash = " + cppText(vl::skriptHash(text)) + ";\n";
  cpp += "\n}  // namespace vl\n";
  schreiben(argv[3], cpp);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  try {
    if (sodium_init() < 0) throw std::runtime_error("libsodium startet nicht");
    const std::string modus = argc > 1 ? argv[1] : "";
    // Six arguments suffice: the list of main scripts may be empty, and the inline element then
    // holds just the directive.
    if (modus == "html" && argc >= 6) return html(argc, argv);
    if (modus == "einbetten" && argc == 4) return einbetten(argv);
    if (modus == "skript" && argc == 5) return skript(argv);
    std::cerr << "Aufruf: seite-bauen html VORLAGE ZIEL FASSUNG MODULE HAUPTSKRIPT... | einbetten ORDNER ZIELORDNER"
                 " | skript QUELLE ZIEL.cpp NAME\n";
    return 2;
  } catch (const std::exception& e) {
    std::cerr << "seite-bauen: " << e.what() << "\n";
    return 1;
  }
}
