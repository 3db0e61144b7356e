// speicher_ziel.hpp – ein Update-Ziel im Arbeitsspeicher für Tests: behält, was geladen wurde, und
// kann ab einem Stück das Schreiben verweigern wie eine volle Platte.
#pragma once

#include <optional>
#include <span>
#include <string>

#include "update_dienst.hpp"

namespace vltest {

class SpeicherZiel : public vl::UpdateZiel {
 public:
  vl::Ergebnis<void> schreiben(std::span<const std::uint8_t> stueck) override {
    if (schreibFehler) return vl::fehler(*schreibFehler);
    bytes.insert(bytes.end(), stueck.begin(), stueck.end());
    ++stuecke;
    return {};
  }
  vl::Ergebnis<std::span<const std::uint8_t>> ganz() override {
    ++ganzGelesen;
    return std::span<const std::uint8_t>(bytes);
  }

  vl::Bytes bytes;
  int stuecke = 0;
  int ganzGelesen = 0;
  std::optional<std::string> schreibFehler;
};

}  // namespace vltest
