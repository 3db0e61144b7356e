// projektplatz.cpp – Startquelle bestimmen, Projekt einmal öffnen und teilen.
#include "projektplatz.hpp"

#include "datei_quelle.hpp"
#include "ordovan_quelle.hpp"
#include "utf8.hpp"

namespace vl {

// Picks the project's source from the command line, opens it as a link or a path, and shares the
// one result between threads. Callers pass the converted arguments to aktuell(), which runs the
// opener at most once at a time per source. sperre_ guards the current project, the running
// openings and the flag that einsetzen() sets for good.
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
  std::unique_lock lock(sperre_);
  // Comes before the check for a missing source, so an inserted project is served even without a
  // start argument.
  if (eingesetzt_) return projekt_;
  if (!kennung) return nullptr;
  if (projekt_ && projekt_->kennung == *kennung) return projekt_;
  if (const auto it = laufend_.find(*kennung); it != laufend_.end()) {
    // Copied under the lock, because the opening thread erases the map entry and so invalidates
    // the iterator.
    const auto ausgang = it->second;
    lock.unlock();
    return ausgang.get();
  }
  std::promise<std::shared_ptr<const Projekt>> zusage;
  // Entered under the same lock as the search above, so no second caller can start the same
  // opening in between.
  laufend_.emplace(*kennung, zusage.get_future().share());
  lock.unlock();

  std::shared_ptr<Projekt> neu;
  try {
    neu = std::make_shared<Projekt>();
    neu->kennung = *kennung;
    auto ausgang = oeffner_(*kennung);
    // A reported failure is kept as a project too: asking again for the same source returns its
    // message without a new attempt.
    if (ausgang) neu->ausgang = std::shared_ptr<const Verzeichnis>(std::move(*ausgang));
    else neu->ausgang = fehler(std::move(ausgang.error()));
  } catch (...) {
    // Die Wartenden bekommen dieselbe Ausnahme; der nächste Aufruf versucht es neu.
    lock.lock();
    laufend_.erase(*kennung);
    zusage.set_exception(std::current_exception());
    throw;
  }
  lock.lock();
  laufend_.erase(*kennung);
  // Only the last project is kept: after A and then B, asking for A opens it again.
  if (!eingesetzt_) projekt_ = neu;
  zusage.set_value(neu);
  return eingesetzt_ ? projekt_ : neu;
}

void Projektplatz::einsetzen(std::shared_ptr<const Projekt> projekt) {
  std::lock_guard lock(sperre_);
  projekt_ = std::move(projekt);
  eingesetzt_ = true;
}

}  // namespace vl
