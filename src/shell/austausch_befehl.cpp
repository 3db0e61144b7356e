// austausch_befehl.cpp – gewählte Austauschdateien im Hintergrund importieren, Zeilen des Fortschritts sammeln.
#include "austausch_befehl.hpp"

#include <memory>
#include <mutex>

namespace vl::shell {

namespace {

// Die Zeilen des letzten Imports; die Seite holt sie ab, während der Befehl noch läuft.
struct ImportStand {
  std::mutex sperre;
  std::vector<std::string> zeilen;
  bool laeuft = false;
};

Ergebnis<std::vector<std::string>> namenAus(const nlohmann::json& argumente) {
  const auto it = argumente.is_object() ? argumente.find("namen") : argumente.end();
  if (!argumente.is_object() || it == argumente.end() || !it->is_array()) return fehler(meldung::kKeineAustauschdatei);
  std::vector<std::string> namen;
  for (const auto& n : *it) {
    if (!n.is_string()) return fehler(meldung::kKeineAustauschdatei);
    namen.push_back(n.get<std::string>());
  }
  return namen;
}

void oeffnen(const AustauschDienste& d, const std::shared_ptr<ImportStand>& stand, const nlohmann::json& argumente,
             BefehlsAntworter antwort) {
  auto namen = namenAus(argumente);
  if (!namen) return antwort(fehler(namen.error()));
  auto pfade = d.wahl->pfadeZu(*namen);
  if (!pfade) return antwort(fehler(pfade.error()));
  {
    std::lock_guard lock(stand->sperre);
    if (stand->laeuft) return antwort(fehler(meldung::kImportLaeuft));
    stand->laeuft = true;
    stand->zeilen.clear();
  }
  // Endet die Arbeit, auch mit einer Ausnahme, läuft kein Import mehr.
  auto fertig = [stand, antwort](Ergebnis<std::string> e) {
    {
      std::lock_guard lock(stand->sperre);
      stand->laeuft = false;
    }
    antwort(std::move(e));
  };
  d.hintergrund(mitFehlerAntwort(fertig, [oeffner = d.oeffnen, stand, pfade = std::move(*pfade), fertig] {
    auto name = oeffner(pfade, [stand](const std::string& zeile) {
      std::lock_guard lock(stand->sperre);
      stand->zeilen.push_back(zeile);
    });
    if (!name) return fertig(fehler(name.error()));
    fertig(nlohmann::json{{"name", *name}}.dump());
  }));
}

nlohmann::json standAb(ImportStand& stand, const nlohmann::json& argumente) {
  const auto it = argumente.is_object() ? argumente.find("ab") : argumente.end();
  std::size_t ab = argumente.is_object() && it != argumente.end() && it->is_number_unsigned() ? it->get<std::size_t>() : 0;
  std::lock_guard lock(stand.sperre);
  ab = std::min(ab, stand.zeilen.size());
  return {{"zeilen", std::vector<std::string>(stand.zeilen.begin() + static_cast<std::ptrdiff_t>(ab), stand.zeilen.end())},
          {"bis", stand.zeilen.size()},
          {"laeuft", stand.laeuft}};
}

}  // namespace

std::vector<Befehl> austauschBefehle(AustauschDienste dienste) {
  auto d = std::make_shared<const AustauschDienste>(std::move(dienste));
  auto stand = std::make_shared<ImportStand>();
  return {
      {"vl_austausch_oeffnen",
       [d, stand](const nlohmann::json& a, BefehlsAntworter antwort) { oeffnen(*d, stand, a, std::move(antwort)); }},
      {"vl_austausch_stand",
       [stand](const nlohmann::json& a, BefehlsAntworter antwort) { antwort(standAb(*stand, a).dump()); }},
  };
}

}  // namespace vl::shell
