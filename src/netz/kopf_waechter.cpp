// kopf_waechter.cpp – Frist für den ganzen Anfragekopf, unabhängig vom Tröpfeln der Bytes.
#include "kopf_waechter.hpp"

#include <sys/socket.h>

#include <algorithm>

namespace vl {

KopfWaechter::KopfWaechter(std::chrono::milliseconds frist, std::size_t hoechstens)
    : frist_(frist), hoechstens_(std::max<std::size_t>(hoechstens, 1)), faden_([this] { wachen(); }) {}

KopfWaechter::~KopfWaechter() {
  {
    std::lock_guard lock(sperre_);
    ende_ = true;
  }
  wecker_.notify_all();
  faden_.join();
}

// Nur unter der Sperre: solange der Eintrag besteht, gehört der Socket noch der Verbindung.
void KopfWaechter::schliessen(Verbindung& v) {
  ::shutdown(v.socket, SHUT_RDWR);
  v.wartetSeit.reset();
}

void KopfWaechter::begonnen(const void* verbindung, int socket) {
  std::lock_guard lock(sperre_);
  verbindungen_[verbindung] = Verbindung{socket, Uhr::now()};
  std::size_t wartend = 0;
  Verbindung* aelteste = nullptr;
  for (auto& [_, v] : verbindungen_) {
    if (!v.wartetSeit) continue;
    ++wartend;
    if (!aelteste || *v.wartetSeit < *aelteste->wartetSeit) aelteste = &v;
  }
  if (wartend > hoechstens_) schliessen(*aelteste);
}

void KopfWaechter::kopfDa(const void* verbindung) {
  std::lock_guard lock(sperre_);
  if (auto it = verbindungen_.find(verbindung); it != verbindungen_.end()) it->second.wartetSeit.reset();
}

void KopfWaechter::antwortFertig(const void* verbindung) {
  std::lock_guard lock(sperre_);
  if (auto it = verbindungen_.find(verbindung); it != verbindungen_.end()) it->second.wartetSeit = Uhr::now();
}

void KopfWaechter::geschlossen(const void* verbindung) {
  std::lock_guard lock(sperre_);
  verbindungen_.erase(verbindung);
}

void KopfWaechter::wachen() {
  // Ein Viertel der Frist als Takt: geschlossen wird spätestens nach fünf Vierteln.
  const auto takt = std::clamp<std::chrono::milliseconds>(frist_ / 4, std::chrono::milliseconds(10),
                                                          std::chrono::milliseconds(1000));
  std::unique_lock lock(sperre_);
  while (!wecker_.wait_for(lock, takt, [this] { return ende_; })) {
    const auto grenze = Uhr::now() - frist_;
    for (auto& [_, v] : verbindungen_)
      if (v.wartetSeit && *v.wartetSeit <= grenze) schliessen(v);
  }
}

}  // namespace vl
