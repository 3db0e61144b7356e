// speicher_quelle.hpp – Quelle über einen Puffer im Speicher (das Indexdokument, Tests, Fuzzing).
#pragma once

#include "quelle.hpp"

namespace vl {

class SpeicherQuelle final : public Quelle {
 public:
  explicit SpeicherQuelle(Bytes daten) : daten_(std::move(daten)) {}
  Ergebnis<Bytes> lesen(std::uint64_t offset, std::uint64_t laenge) const override;
  std::uint64_t groesse() const { return daten_.size(); }

 private:
  Bytes daten_;
};

}  // namespace vl
