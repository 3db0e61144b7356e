// befehle.cpp – Befehlsnachrichten lesen und an den Befehl der Tabelle geben.
#include "befehle.hpp"

#include "dokument_befehl.hpp"

namespace vl::shell {

void Befehle::ausfuehren(const std::string& nachricht, BefehlsAntworter antwort) const {
  const auto json = nlohmann::json::parse(nachricht, nullptr, false);
  if (json.is_discarded() || !json.is_object() || !json.contains("name") || !json["name"].is_string())
    return antwort(fehler("Ungültige Befehlsnachricht"));
  const std::string name = json["name"].get<std::string>();
  for (const auto& b : tabelle_) {
    if (b.name == name) {
      const auto it = json.find("args");
      return b.ausfuehren(it == json.end() ? nlohmann::json(nullptr) : *it, std::move(antwort));
    }
  }
  antwort(fehler("Unbekannter Befehl: " + name));
}

std::vector<Befehl> befehlsTabelle(DokumentDienste dokument) {
  std::vector<Befehl> tabelle{dokumentSpeichernBefehl(std::move(dokument))};
  // Die Aktualisierung gibt es in dieser Version noch nicht: ehrlich ablehnen, nie Erfolg vortäuschen.
  for (const char* name : {"vl_update_stand", "vl_update_pruefen", "vl_update_installieren"})
    tabelle.push_back({name, [](const nlohmann::json&, BefehlsAntworter antwort) {
                         antwort(fehler("Die Aktualisierung ist in dieser Version nicht verfügbar."));
                       }});
  return tabelle;
}

}  // namespace vl::shell
