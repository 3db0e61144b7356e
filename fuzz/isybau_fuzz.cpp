// isybau_fuzz.cpp – der Strom-Leser des ISYBAU-Imports: die Eingabe ist eine ganze XML-Datei,
// gelesen wie eine Stamm- oder Zustandsdatei; danach jede abgelegte Inspektion zurückgelesen.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "isybau_sammlung.hpp"

namespace {

namespace fs = std::filesystem;

[[noreturn]] void verletzt(const std::string& was) {
  std::fprintf(stderr, "Prüfung verletzt: %s\n", was.c_str());
  std::abort();
}

const fs::path& ordner() {
  static const fs::path o = [] {
    std::string vorlage = (fs::temp_directory_path() / "vl-isybau-fuzz-XXXXXX").string();
    if (!::mkdtemp(vorlage.data())) std::abort();
    return fs::path(vorlage);
  }();
  return o;
}

bool istUhr(const nlohmann::json& h) { return h.is_number_integer() && h.get<int>() >= 1 && h.get<int>() <= 12; }

// Eine Feststellung, wie der Leser sie ablegt: Zahl als Station, Texte, Uhr 1…12, Klasse A/B/C.
void feststellungPruefen(const nlohmann::json& f) {
  if (!f.is_object() || !f.contains("station") || !f["station"].is_number()) verletzt("Station keine Zahl: " + f.dump());
  if (!f.contains("code") || !f["code"].is_string() || !f.contains("text") || !f["text"].is_string())
    verletzt("Kode oder Text kein Text: " + f.dump());
  if (f.contains("uhr")) {
    const auto& u = f["uhr"];
    if (!u.is_array() || u.empty() || u.size() > 2) verletzt("Uhr: " + f.dump());
    for (const auto& h : u)
      if (!istUhr(h)) verletzt("Uhrzeit außerhalb 1…12: " + f.dump());
  }
  if (f.contains("klasse") && f["klasse"] != "A" && f["klasse"] != "B" && f["klasse"] != "C")
    verletzt("Klasse: " + f.dump());
  if (f.contains("_timecode")) {
    if (!f["_timecode"].is_string()) verletzt("Timecode kein Text: " + f.dump());
    const auto frame = vl::imp::timecodeFrame(f["_timecode"].get<std::string>(), 25);
    if (frame && vl::imp::filmSekunden(vl::imp::FilmSatz{}, *frame) < 0) verletzt("negative Zeit: " + f.dump());
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* daten, std::size_t laenge) {
  const fs::path xml = ordner() / "eingabe.xml";
  {
    std::ofstream aus(xml, std::ios::binary | std::ios::trunc);
    aus.write(reinterpret_cast<const char*>(daten), static_cast<std::streamsize>(laenge));
  }
  vl::imp::Sammlung s(ordner() / "zwischen.jsonl", {});
  const auto ok = s.dateiLesen(xml);
  if (!ok) {
    const std::string& m = ok.error();
    if (!m.starts_with(xml.string() + " ist ")) verletzt("unbekannte Meldung: " + m);
    return 0;
  }
  if (!s.zwischendateiSchliessen()) verletzt("Zwischendatei nicht geschlossen");
  for (const auto& [haltung, verweise] : s.inspektionen) {
    std::size_t anzahl = 0;
    std::string datum;
    const auto ins = s.inspektionFuer(haltung, anzahl, datum);
    if (!ins || !*ins) verletzt("abgelegte Inspektion nicht lesbar: " + haltung);
    if (anzahl != verweise.size() || (*ins)->haltung != haltung) verletzt("falsche Inspektion für " + haltung);
    for (const auto& f : (*ins)->feststellungen) feststellungPruefen(f);
  }
  for (const auto& f : s.filme)
    if (f.fps <= 0) verletzt("Bilder je Sekunde ≤ 0 im Film " + f.name);
  // Ein Radius aus den Maßen ist plausibel oder verworfen, nie beides.
  for (const auto& [name, k] : s.knoten) {
    if (k.radius && !(*k.radius >= vl::imp::kSchachtRadiusMin && *k.radius <= vl::imp::kSchachtRadiusMax))
      verletzt("unplausibler Radius im Knoten " + name);
    if (k.radius && k.radiusVerworfen) verletzt("Radius übernommen und verworfen im Knoten " + name);
  }
  for (const auto& w : s.warnungen)
    if (!w.ends_with(" – als fehlend behandelt")) verletzt("unbekannte Warnung: " + w);
  return 0;
}
