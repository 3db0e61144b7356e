// dokument_befehl.cpp – Argumente prüfen, Ziel bestimmen (Testordner oder Dialog), Bericht kopieren oder Tabelle schreiben.
#include "dokument_befehl.hpp"

#include <filesystem>
#include <functional>
#include <system_error>

#include "dokument_export.hpp"
#include "lesedienst.hpp"

namespace vl::shell {

namespace fs = std::filesystem;

namespace {

// Downloads im Profilordner des Benutzers, wenn es ihn gibt.
std::string startOrdner(const DokumentDienste& d) {
  auto profil = d.umgebung("USERPROFILE");
  if (!profil) profil = d.umgebung("HOME");
  if (!profil) return {};
  const fs::path downloads = fs::path(*profil) / "Downloads";
  std::error_code ec;
  return fs::is_directory(downloads, ec) ? downloads.string() : std::string();
}

// Was ein Speicherbefehl schreibt: ein Eintrag des Projekts oder ein Text der Seite, ins Ziel.
using Schreiber = std::function<Ergebnis<std::string>(const DokumentDienste&, const std::string& inhalt, const fs::path& ziel)>;

struct SpeicherArt {
  const char* befehl;
  const char* inhalt;     // Name des Arguments mit dem, was geschrieben wird
  const char* titel;      // Titel des Speicherdialogs
  const char* ersatzName; // Dateiname, wenn vom Vorschlag nichts bleibt
  Schreiber schreiben;
};

// Die Aufgabe im Pool: was unterwegs unerwartet bricht, lehnt den Befehl mit seiner
// Beschreibung ab, statt das Programm zu beenden.
Ergebnis<std::string> schreibenImHintergrund(const DokumentDienste& d, const SpeicherArt& art, const std::string& inhalt,
                                             const fs::path& ziel) {
  try {
    auto pfad = art.schreiben(d, inhalt, ziel);
    if (!pfad) return fehler(pfad.error());
    // Der Pfad als Text: Bytes, die kein UTF-8 sind (Ordner aus einer anderen
    // Kodierung), werden U+FFFD wie bei den Argumenten der Befehlszeile.
    return nlohmann::json(*pfad).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  } catch (const std::exception& e) {
    return fehler(e.what());
  } catch (...) {
    return fehler(meldung::kInternerFehler);
  }
}

// Argumente prüfen, Ziel bestimmen (Testordner oder Dialog), im Hintergrund schreiben; abgebrochen: null.
Befehl speicherBefehl(DokumentDienste dienste, SpeicherArt art) {
  return Befehl{art.befehl, [d = std::move(dienste), art](const nlohmann::json& args, BefehlsAntworter antwort) {
    const auto text = [&](const char* schluessel) -> const nlohmann::json* {
      if (!args.is_object()) return nullptr;
      const auto it = args.find(schluessel);
      return it != args.end() && it->is_string() ? &*it : nullptr;
    };
    if (!text(art.inhalt) || !text("name"))
      return antwort(fehler(std::string(art.befehl) + " braucht die Textargumente " + art.inhalt + " und name"));
    const std::string inhalt = text(art.inhalt)->get<std::string>();
    const std::string name = exportName(text("name")->get<std::string>(), art.ersatzName);

    auto schreiben = [d, art, inhalt, antwort](fs::path ziel) {
      d.hintergrund([d, art, inhalt, antwort, ziel] { antwort(schreibenImHintergrund(d, art, inhalt, ziel)); });
    };
    if (const auto ordner = d.umgebung("VL_TEST_SPEICHERN_ORDNER")) return schreiben(fs::path(*ordner) / name);
    d.dialog(SpeicherDialog{art.titel, name, exportPdfFilter(name), startOrdner(d)},
             [schreiben, antwort](std::optional<std::string> pfad) {
               if (!pfad) return antwort(std::string("null"));
               schreiben(*pfad);
             });
  }};
}

}  // namespace

Befehl dokumentSpeichernBefehl(DokumentDienste dienste) {
  return speicherBefehl(std::move(dienste), {"vl_dokument_speichern", "eintrag", "Bericht speichern", "Bericht.pdf",
                                             [](const DokumentDienste& d, const std::string& eintrag, const fs::path& ziel) {
                                               return dokumentExportieren(d.projekt(), eintrag, ziel);
                                             }});
}

Befehl tabelleSpeichernBefehl(DokumentDienste dienste) {
  return speicherBefehl(std::move(dienste), {"vl_tabelle_speichern", "text", "Tabelle speichern", "Tabelle.csv",
                                             [](const DokumentDienste&, const std::string& text, const fs::path& ziel) {
                                               return textExportieren(text, ziel);
                                             }});
}

}  // namespace vl::shell
