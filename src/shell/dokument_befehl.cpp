// dokument_befehl.cpp – Argumente prüfen, Ziel bestimmen (Testordner oder Dialog), kopieren.
#include "dokument_befehl.hpp"

#include <filesystem>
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

// Die Aufgabe im Pool: was unterwegs unerwartet bricht, lehnt den Befehl mit seiner
// Beschreibung ab, statt das Programm zu beenden.
Ergebnis<std::string> kopierenImHintergrund(const DokumentDienste& d, const std::string& eintrag,
                                           const fs::path& ziel) {
  try {
    auto pfad = dokumentExportieren(d.projekt(), eintrag, ziel);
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

}  // namespace

Befehl dokumentSpeichernBefehl(DokumentDienste dienste) {
  return Befehl{"vl_dokument_speichern", [d = std::move(dienste)](const nlohmann::json& args, BefehlsAntworter antwort) {
    const auto text = [&](const char* schluessel) -> const nlohmann::json* {
      if (!args.is_object()) return nullptr;
      const auto it = args.find(schluessel);
      return it != args.end() && it->is_string() ? &*it : nullptr;
    };
    if (!text("eintrag") || !text("name"))
      return antwort(fehler("vl_dokument_speichern braucht die Textargumente eintrag und name"));
    const std::string eintrag = text("eintrag")->get<std::string>();
    const std::string name = exportName(text("name")->get<std::string>());

    auto kopieren = [d, eintrag, antwort](fs::path ziel) {
      d.hintergrund([d, eintrag, antwort, ziel] { antwort(kopierenImHintergrund(d, eintrag, ziel)); });
    };
    if (const auto ordner = d.umgebung("VL_TEST_SPEICHERN_ORDNER")) return kopieren(fs::path(*ordner) / name);
    d.dialog(SpeicherDialog{"Bericht speichern", name, exportPdfFilter(name), startOrdner(d)},
             [kopieren, antwort](std::optional<std::string> pfad) {
               if (!pfad) return antwort(std::string("null"));
               kopieren(*pfad);
             });
  }};
}

}  // namespace vl::shell
