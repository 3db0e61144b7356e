// ausschnitt.cpp – Sendung eines Ausschnitts und der Strom aus Stücken für Quellen ohne eigenen.
#include "ausschnitt.hpp"

#include <algorithm>
#include <cstring>

#include "quelle.hpp"

namespace vl {

namespace {

// Das erste Stück entscheidet zwischen 500 und gesendeten Köpfen; klein, damit es
// kaum Speicher und Zeit vor dem ersten Byte kostet.
constexpr std::size_t kAnfang = 65536;
// Stückgröße für Quellen, die nur ganze Bereiche lesen können.
constexpr std::uint64_t kStueck = 262144;

class StueckStrom final : public Strom {
 public:
  StueckStrom(const Quelle& q, std::uint64_t offset, std::uint64_t laenge)
      : quelle_(q), naechstes_(offset), rest_(laenge) {}

  Ergebnis<std::size_t> lesen(std::uint8_t* ziel, std::size_t max) override {
    if (ab_ == stueck_.size()) {
      if (rest_ == 0) return 0;
      auto bytes = quelle_.lesen(naechstes_, std::min(rest_, kStueck));
      if (!bytes) return fehler(bytes.error());
      naechstes_ += bytes->size();
      rest_ -= bytes->size();
      stueck_ = std::move(*bytes);
      ab_ = 0;
    }
    const std::size_t n = std::min(max, stueck_.size() - ab_);
    std::memcpy(ziel, stueck_.data() + ab_, n);
    ab_ += n;
    return n;
  }

 private:
  const Quelle& quelle_;
  std::uint64_t naechstes_, rest_;
  Bytes stueck_;
  std::size_t ab_ = 0;
};

}  // namespace

std::unique_ptr<Strom> Quelle::stromOeffnen(std::uint64_t offset, std::uint64_t laenge) const {
  return std::make_unique<StueckStrom>(*this, offset, laenge);
}

Ergebnis<std::unique_ptr<Sendung>> Sendung::beginnen(Ausschnitt ausschnitt) {
  std::unique_ptr<Sendung> s(new Sendung(std::move(ausschnitt)));
  const Ausschnitt& a = s->ausschnitt_;
  s->strom_ = a.quelle->stromOeffnen(a.offset, a.laenge);
  if (a.laenge == 0) return s;
  s->anfang_.resize(static_cast<std::size_t>(std::min<std::uint64_t>(a.laenge, kAnfang)));
  auto n = s->strom_->lesen(s->anfang_.data(), s->anfang_.size());
  if (!n) return fehler(n.error());
  if (*n == 0) return fehler(meldung::kLeseAbgeschnitten);
  s->anfang_.resize(*n);
  return s;
}

Ergebnis<std::size_t> Sendung::lesen(std::uint8_t* ziel, std::size_t max) {
  const std::uint64_t rest = ausschnitt_.laenge - gesendet_;
  if (rest == 0 || max == 0) return 0;
  std::size_t n;
  if (anfangAb_ < anfang_.size()) {
    n = std::min(max, anfang_.size() - anfangAb_);
    std::memcpy(ziel, anfang_.data() + anfangAb_, n);
    anfangAb_ += n;
    if (anfangAb_ == anfang_.size()) {
      Bytes().swap(anfang_);  // der Rest kommt aus dem Strom; das Stück braucht keinen Speicher mehr
      anfangAb_ = 0;
    }
  } else {
    auto r = strom_->lesen(ziel, static_cast<std::size_t>(std::min<std::uint64_t>(max, rest)));
    if (!r) return fehler(r.error());
    // Eine Quelle, die vor der angekündigten Länge endet, darf keine Lücke hinterlassen.
    if (*r == 0) return fehler(meldung::kLeseAbgeschnitten);
    n = *r;
  }
  gesendet_ += n;
  return n;
}

}  // namespace vl
