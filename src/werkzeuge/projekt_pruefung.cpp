// projekt_pruefung.cpp – verständliche Meldungen für fehlerhafte project.json.
#include "projekt_pruefung.hpp"

#include <nlohmann/json.hpp>

namespace vl {

namespace {

// Accepts exactly three numbers, whole or fractional: [1, 2.5, 3] passes, while [1, 2] and [1, 2,
// "3"] do not.
bool istPunkt(const nlohmann::json& p) {
  if (!p.is_array() || p.size() != 3) return false;
  for (const auto& k : p)
    if (!k.is_number()) return false;
  return true;
}

}  // namespace

// Checks from the outside in and returns at the first problem, so the message names one precise
// place such as leitungen[0].achse[1]. Each step relies on the type checks before it.
Ergebnis<void> projektPruefen(const std::string& text) {
  // With exceptions switched off, broken JSON comes back as a discarded value, which the next line
  // turns into a message.
  const auto projekt = nlohmann::json::parse(text, nullptr, false);
  if (projekt.is_discarded()) return fehler("project.json ist kein gültiges JSON");
  if (!projekt.is_object()) return fehler("project.json muss ein JSON-Objekt sein");
  const auto leitungen = projekt.find("leitungen");
  if (leitungen == projekt.end() || !leitungen->is_array() || leitungen->empty())
    return fehler("project.json: „leitungen“ muss mindestens eine Leitung enthalten");
  for (std::size_t i = 0; i < leitungen->size(); ++i) {
    const auto& l = (*leitungen)[i];
    const std::string wo = "project.json: leitungen[" + std::to_string(i) + "]";
    if (!l.is_object()) return fehler(wo + " ist kein Objekt");
    const auto achse = l.find("achse");
    if (achse == l.end() || !achse->is_array() || achse->size() < 2)
      return fehler(wo + ".achse braucht mindestens zwei Punkte");
    for (std::size_t p = 0; p < achse->size(); ++p)
      if (!istPunkt((*achse)[p]))
        return fehler(wo + ".achse[" + std::to_string(p) + "] ist kein Punkt [x, y, z]");
    const auto fs = l.find("feststellungen");
    // Findings are optional, and null means the same as absent. The `continue` skips the rest of
    // the loop body, so checks that apply to every line belong above it.
    if (fs == l.end() || fs->is_null()) continue;
    if (!fs->is_array()) return fehler(wo + ".feststellungen ist keine Liste");
    for (std::size_t f = 0; f < fs->size(); ++f) {
      const auto& fe = (*fs)[f];
      const std::string fwo = wo + ".feststellungen[" + std::to_string(f) + "]";
      // The order matters: `[]` on a const JSON object requires that the key exists, so `contains`
      // has to come first.
      if (!fe.is_object() || !fe.contains("station") || !fe["station"].is_number())
        return fehler(fwo + " hat keine Zahl als Station");
      // A null `xmlZeitSek` counts as absent; a set one needs the text `xmlZeit` beside it.
      const bool sekunden = fe.contains("xmlZeitSek") && !fe["xmlZeitSek"].is_null();
      if (sekunden && !(fe.contains("xmlZeit") && fe["xmlZeit"].is_string()))
        return fehler(fwo + " hat xmlZeitSek ohne xmlZeit");
    }
  }
  return {};
}

}  // namespace vl
