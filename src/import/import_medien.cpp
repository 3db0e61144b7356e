// import_medien.cpp – Medien der Inspektionen: suchen, Filme wandeln, als Einträge ablegen, Zeiten auflösen.
#include "import_medien.hpp"

#include <cmath>

#include "film_wandeln.hpp"

namespace vl::imp {

namespace fs = std::filesystem;
using json = nlohmann::json;

namespace {

// Legt eine Mediendatei unter ihrem Eintragsnamen in den Projektordner (Verweis, sonst Kopie).
bool einlegen(const fs::path& projekt, const std::string& eintrag, const fs::path& datei) {
  const fs::path ziel = projekt / eintrag;
  std::error_code ec;
  fs::create_directories(ziel.parent_path(), ec);
  // The link target is made absolute because a relative one would be resolved from the folder of
  // the link. If linking fails, the file is copied; neither way replaces an existing target, so
  // that case returns false.
  fs::create_symlink(fs::absolute(datei, ec), ziel, ec);
  if (ec) {
    ec.clear();
    fs::copy_file(datei, ziel, ec);
  }
  return !ec;
}

// Rounds to hundredths: 12.346 gives 1234.6, then 1235, then 12.35. Values whose quotient is not
// finite come back unchanged.
double hundertstel(double x) { return std::isfinite(x / 0.01) ? std::round(x / 0.01) * 0.01 : x; }

}  // namespace

MedienAblage::MedienAblage(fs::path projekt, fs::path filmOrdner, const MedienSuche* suche, Zeile fortschritt,
                           Zeile warnen)
    : projekt_(std::move(projekt)),
      filmOrdner_(std::move(filmOrdner)),
      suche_(suche),
      fortschritt_(fortschritt ? std::move(fortschritt) : [](const std::string&) {}),
      warnen_(std::move(warnen)) {}

void MedienAblage::filmePacken(const std::vector<FilmSatz>& alle, const std::function<bool(const FilmSatz&)>& gezeigt) {
  if (!suche_) return;
  std::map<fs::path, std::optional<std::string>> eintragVon;  // Quelldatei → Eintrag, nullopt: gescheitert
  std::set<std::string> gewarnt;
  for (const auto& f : alle) {
    if (!gezeigt(f) || videoVon_.contains(f.name)) continue;
    const auto quelle = suche_->finde(f.name);
    if (!quelle) {
      if (gewarnt.insert(kleinSchreiben(dateiName(f.name))).second) warnen_("Film nicht gefunden: " + f.name);
      continue;
    }
    // Several film names can lead to the same source file. Only the first one converts it, the
    // others take over its entry. A failure stays in the map as nullopt, so it is neither retried
    // nor reported again during this call.
    auto [it, neu] = eintragVon.try_emplace(*quelle);
    if (neu) it->second = filmAblegen(f, *quelle);
    if (it->second) videoVon_.emplace(f.name, *it->second);
  }
}

std::optional<std::string> MedienAblage::video(const FilmSatz& film) const {
  const auto it = videoVon_.find(film.name);
  return it == videoVon_.end() ? std::nullopt : std::optional<std::string>(it->second);
}

// Wandelt einen Film bei Bedarf und legt ihn als videos/NAME.mp4 ab; nullopt mit Warnung, wenn nicht.
std::optional<std::string> MedienAblage::filmAblegen(const FilmSatz& f, const fs::path& quelle) {
  auto film = filmAbspielbar(quelle, filmOrdner_, fortschritt_);
  if (!film) {
    warnen_(film.error());
    // Ohne erkannten Behälter wird es nie etwas; sonst fehlte ffmpeg oder es scheiterte, vielleicht nur
    // an einem vollen Arbeitsordner.
    if (filmBehaelter(quelle)) nachzuholen.push_back(f.name);
    return std::nullopt;
  }
  const std::string stamm = fs::path(std::string(dateiName(f.name))).stem().string();
  std::string eintrag = "videos/" + stamm + ".mp4";
  // Films with the same stem get a number: after a.mpg has taken videos/a.mp4, a.avi becomes
  // videos/a-2.mp4. A name is only marked as taken once filing has succeeded.
  for (int n = 2; vergeben_.contains(eintrag); ++n) eintrag = "videos/" + stamm + "-" + std::to_string(n) + ".mp4";
  if (!einlegen(projekt_, eintrag, film->datei)) {
    warnen_("Mediendatei kann nicht übernommen werden: " + film->datei.string());
    nachzuholen.push_back(f.name);
    return std::nullopt;
  }
  vergeben_.insert(eintrag);
  ++filme;
  return eintrag;
}

void MedienAblage::feststellungVollenden(json& f, const std::string& wo, const FilmSatz& film) {
  std::optional<double> sek;
  // The first key present decides, in the order timecode, frame, seconds. An unreadable timecode
  // leaves the finding without a time, even if another key exists.
  if (f.contains("_timecode")) {
    if (const auto frame = timecodeFrame(f["_timecode"].get<std::string>(), film.fps)) sek = filmSekunden(film, *frame);
  } else if (f.contains("_frame")) {
    sek = filmSekunden(film, f["_frame"].get<std::int64_t>());
  } else if (f.contains("_sekunden")) {
    sek = std::max(0.0, f["_sekunden"].get<double>());
  }
  if (sek) {
    // Rounding comes before the text is made, so both fields rest on the same value: 59.996
    // becomes 60 and reads as a full minute, although zeitText rounds down.
    const double s = hundertstel(*sek);
    f["xmlZeit"] = zeitText(s);
    f["xmlZeitSek"] = s;
  }
  if (f.contains("_foto")) {
    const std::string name = f["_foto"];
    ++fotoVerweise;
    if (suche_) {
      if (const auto datei = suche_->finde(name)) {
        const std::string eintrag = "fotos/" + datei->filename().string();
        // A photo used by several findings is filed and counted once; a second einlegen would fail
        // on the existing target.
        if (fotosAbgelegt_.contains(eintrag) || einlegen(projekt_, eintrag, *datei)) {
          if (fotosAbgelegt_.insert(eintrag).second) ++fotos;
          f["foto"] = eintrag;
        } else {
          warnen_("Mediendatei kann nicht übernommen werden: " + datei->string());
        }
      } else {
        warnen_("Foto nicht gefunden: " + name + " (" + wo + ")");
      }
    }
  }
  // The helper keys go even when nothing could be resolved, so they do not reach the finished
  // entry.
  for (const char* k : {"_timecode", "_frame", "_sekunden", "_foto"}) f.erase(k);
}

}  // namespace vl::imp
