// start_argument.cpp – Startargument aus der Befehlszeile: file://-URIs als Pfad, Pfade Byte für Byte.
#include "start_argument.hpp"

#include "hexziffer.hpp"
#include "hilfe_schalter.hpp"
#include "utf8.hpp"

namespace vl {

namespace {

bool beginntOhneFall(std::string_view text, std::string_view anfang) {
  if (text.size() < anfang.size()) return false;
  for (std::size_t i = 0; i < anfang.size(); ++i)
    if ((text[i] | 0x20) != anfang[i]) return false;
  return true;
}

}  // namespace

std::optional<std::string> pfadAusDateiUri(std::string_view uri) {
  if (!beginntOhneFall(uri, "file:")) return std::nullopt;
  std::string_view rest = uri.substr(5);
  if (rest.starts_with("//")) {
    rest.remove_prefix(2);
    const auto schraeg = rest.find('/');
    if (schraeg == std::string_view::npos) return std::nullopt;
    const std::string_view host = rest.substr(0, schraeg);
    // Eine Datei auf einem anderen Rechner ist kein lokaler Pfad.
    if (!host.empty() && !(host.size() == 9 && beginntOhneFall(host, "localhost"))) return std::nullopt;
    rest.remove_prefix(schraeg);
  }
  if (!rest.starts_with('/')) return std::nullopt;
  // Anfrage und Fragment hat eine Datei nicht; ein echtes „?“ oder „#“ im Namen kommt kodiert.
  if (rest.find_first_of("?#") != std::string_view::npos) return std::nullopt;
  std::string pfad;
  for (std::size_t i = 0; i < rest.size(); ++i) {
    if (rest[i] != '%') {
      pfad += rest[i];
      continue;
    }
    if (i + 2 >= rest.size()) return std::nullopt;
    const int hoch = hexWert(rest[i + 1]), tief = hexWert(rest[i + 2]);
    if (hoch < 0 || tief < 0) return std::nullopt;
    const char byte = static_cast<char>(hoch * 16 + tief);
    if (byte == '\0') return std::nullopt;  // kein Pfad enthält ein Nullbyte
    pfad += byte;
    i += 2;
  }
  return pfad;
}

StartArgumente startArgumente(int argc, const char* const* argv) {
  StartArgumente s;
  bool startGefunden = false;
  for (int i = 1; i < argc; ++i) {
    std::string roh = argv[i];
    // Nur das Startargument (das erste ohne „-“) ist ein Pfad; Schalter bleiben, wie sie sind.
    if (!startGefunden && !roh.starts_with("-")) {
      startGefunden = true;
      if (auto pfad = pfadAusDateiUri(roh)) roh = std::move(*pfad);
      std::string text = utf8Bereinigt(roh);
      if (text != roh && !text.starts_with("velorin:")) s.rohPfad = roh;
      s.text.push_back(std::move(text));
      continue;
    }
    s.text.push_back(utf8Bereinigt(roh));
  }
  return s;
}

Aufruf aufrufArt(int argc, const char* const* argv) {
  if (hilfeVerlangt(argc, argv)) return Aufruf::hilfe;
  if (argc == 2) {
    const std::string_view a = argv[1];
    if (a == "--registrieren") return Aufruf::registrieren;
    if (a == "--abmelden") return Aufruf::abmelden;
  }
  return Aufruf::fenster;
}

Projektplatz::Oeffner mitRohemStartPfad(const std::vector<std::string>& argumente, std::optional<std::string> rohPfad,
                                        Projektplatz::Oeffner oeffner) {
  if (!rohPfad) return oeffner;
  const auto kennung = gewuenschteQuelle(argumente);
  if (!kennung) return oeffner;
  return [kennung = *kennung, roh = std::move(*rohPfad), oeffner](const std::string& k) -> Ergebnis<std::shared_ptr<Verzeichnis>> {
    if (k != kennung) return oeffner(k);
    auto verzeichnis = oeffner(roh);
    // Der Name geht in Titel und Indexdokument, beide sind Text.
    if (verzeichnis) (*verzeichnis)->name = utf8Bereinigt((*verzeichnis)->name);
    return verzeichnis;
  };
}

}  // namespace vl
