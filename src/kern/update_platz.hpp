// update_platz.hpp – das zuletzt gefundene Update des Prozesses und die Zähler seines Downloads.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <optional>

#include "update_dienst.hpp"

namespace vl {

class UpdatePlatz {
 public:
  // Eine Prüfung legt ihr Ergebnis ab; nichts leert den Platz.
  void ablegen(std::optional<UpdateFund> fund) {
    std::lock_guard lock(sperre_);
    fund_ = std::move(fund);
  }
  // Ein Installationsversuch nimmt das Update heraus, was auch immer danach geschieht.
  std::optional<UpdateFund> nehmen() {
    std::lock_guard lock(sperre_);
    std::optional<UpdateFund> aus = std::move(fund_);
    fund_.reset();
    return aus;
  }

  // Ohne Sperre lesbar: ein Leser kann `geladen` eines neuen Downloads neben `gesamt` 0 sehen.
  std::atomic<std::uint64_t> geladen{0};
  std::atomic<std::uint64_t> gesamt{0};  // 0, solange der Server keine Länge angekündigt hat

 private:
  std::mutex sperre_;
  std::optional<UpdateFund> fund_;
};

// Der Platz des Prozesses, geteilt von den drei Aktualisierungsbefehlen.
UpdatePlatz& prozessUpdatePlatz();

}  // namespace vl
