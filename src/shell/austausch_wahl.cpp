// austausch_wahl.cpp – gewählte Pfade merken und Namen der Seite auf sie abbilden.
#include "austausch_wahl.hpp"

#include <filesystem>

namespace vl::shell {

void AustauschWahl::merken(std::vector<std::string> pfade) {
  std::lock_guard lock(sperre_);
  pfade_ = std::move(pfade);
}

std::vector<std::string> AustauschWahl::alle() const {
  std::lock_guard lock(sperre_);
  return pfade_;
}

Ergebnis<std::vector<std::string>> AustauschWahl::pfadeZu(const std::vector<std::string>& namen) const {
  if (namen.empty()) return fehler(meldung::kKeineAustauschdatei);
  std::lock_guard lock(sperre_);
  std::vector<bool> vergeben(pfade_.size(), false);
  std::vector<std::string> aus;
  for (const auto& name : namen) {
    bool gefunden = false;
    for (std::size_t i = 0; i < pfade_.size() && !gefunden; ++i) {
      // Der Name ist genau der Dateiname, den die Seite bekam: kein Pfad, kein „..“.
      if (vergeben[i] || std::filesystem::path(pfade_[i]).filename().string() != name) continue;
      vergeben[i] = gefunden = true;
      aus.push_back(pfade_[i]);
    }
    if (!gefunden) return fehler(meldung::kNichtGewaehlt + name);
  }
  return aus;
}

}  // namespace vl::shell
