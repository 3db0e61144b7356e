// kopf_waechter.cpp – Frist für den ganzen Anfragekopf, unabhängig vom Tröpfeln der Bytes.
#include "kopf_waechter.hpp"

#include <sys/socket.h>
#include <sys/stat.h>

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

namespace {
// Die Kennung des Sockets hinter einem Deskriptor; 0, wenn er nicht offen ist.
ino_t socketKennung(int socket) {
  struct stat s {};
  return ::fstat(socket, &s) == 0 ? s.st_ino : 0;
}
}  // namespace

// Nur unter der Sperre: solange der Eintrag besteht, gehört der Socket noch der Verbindung. Die
// Kennung schützt zusätzlich davor, einen schon neu vergebenen Deskriptor zu treffen.
void KopfWaechter::schliessen(Verbindung& v) {
  if (socketKennung(v.socket) == v.kennung) ::shutdown(v.socket, SHUT_RDWR);
  v.wartetSeit.reset();
}

void KopfWaechter::begonnen(const void* verbindung, int socket) {
  std::lock_guard lock(sperre_);
  verbindungen_[verbindung] = Verbindung{socket, socketKennung(socket), Uhr::now()};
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
  // Geschlossen wird höchstens einen Takt nach Ablauf der Frist.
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
