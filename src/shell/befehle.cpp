// befehle.cpp – Befehlsnachrichten lesen und an den Befehl der Tabelle geben.
#include "befehle.hpp"

#include "dokument_befehl.hpp"
#include "lesedienst.hpp"
#include "update_befehle.hpp"

namespace vl::shell {

// Turns a JSON message into one call from the command table, and wraps background work so that an
// escaping exception becomes an error answer. A malformed message or unknown name is answered with
// an error; otherwise the first matching entry takes over the answer callback.
void Befehle::ausfuehren(const std::string& nachricht, BefehlsAntworter antwort) const {
  const auto json = nlohmann::json::parse(nachricht, nullptr, false);
  if (json.is_discarded() || !json.is_object() || !json.contains("name") || !json["name"].is_string())
    return antwort(fehler("Ungültige Befehlsnachricht"));
  const std::string name = json["name"].get<std::string>();
  for (const auto& b : tabelle_) {
    if (b.name == name) {
      const auto it = json.find("args");
      // Without an args member the command receives JSON null, not an empty object.
      return b.ausfuehren(it == json.end() ? nlohmann::json(nullptr) : *it, std::move(antwort));
    }
  }
  antwort(fehler("Unbekannter Befehl: " + name));
}

std::function<void()> mitFehlerAntwort(BefehlsAntworter antwort, std::function<void()> arbeit) {
  return [antwort = std::move(antwort), arbeit = std::move(arbeit)] {
    try {
      arbeit();
    } catch (...) {
      antwort(fehler(ausnahmeText(std::current_exception())));
    }
  };
}

std::vector<Befehl> befehlsTabelle(DokumentDienste dokument, UpdateDienste update) {
  // Braced initialisers run left to right, so the first command copies dokument before the second
  // moves it away.
  std::vector<Befehl> tabelle{dokumentSpeichernBefehl(dokument), tabelleSpeichernBefehl(std::move(dokument))};
  for (auto& b : updateBefehle(std::move(update))) tabelle.push_back(std::move(b));
  return tabelle;
}

}  // namespace vl::shell
