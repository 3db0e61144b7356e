// projektplatz.cpp – Startquelle bestimmen, Projekt einmal öffnen und teilen.
#include "projektplatz.hpp"

#include "datei_quelle.hpp"
#include "ordovan_quelle.hpp"
#include "utf8.hpp"

namespace vl {

std::vector<std::string> argumenteAlsText(int argc, const char* const* argv) {
  std::vector<std::string> aus;
  for (int i = 1; i < argc; ++i) aus.push_back(utf8Bereinigt(argv[i]));
  return aus;
}

std::optional<std::string> gewuenschteQuelle(const std::vector<std::string>& argumente) {
  for (const auto& a : argumente)
    if (!a.starts_with("-")) return a;
  return std::nullopt;
}

Ergebnis<std::shared_ptr<Verzeichnis>> quelleOeffnen(const std::string& kennung) {
  if (kennung.starts_with("velorin:")) return linkOeffnen(kennung);
  return dateiOeffnen(kennung);
}

std::shared_ptr<const Projekt> Projektplatz::aktuell(const std::vector<std::string>& argumente) {
  const auto kennung = gewuenschteQuelle(argumente);
  if (!kennung) return nullptr;
  std::lock_guard lock(sperre_);
  if (projekt_ && projekt_->kennung == *kennung) return projekt_;
  auto ausgang = oeffner_(*kennung);
  auto neu = std::make_shared<Projekt>();
  neu->kennung = *kennung;
  if (ausgang) neu->ausgang = std::shared_ptr<const Verzeichnis>(std::move(*ausgang));
  else neu->ausgang = fehler(std::move(ausgang.error()));
  projekt_ = std::move(neu);
  return projekt_;
}

Projektplatz& prozessProjektplatz() {
  static Projektplatz platz;
  return platz;
}

}  // namespace vl
