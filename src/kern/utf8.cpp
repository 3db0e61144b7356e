// utf8.cpp – UTF-8-Dekodierung mit Ersatzzeichen nach dem Verfahren der Browser.
#include "utf8.hpp"

#include <cstdint>

namespace vl {

namespace {
constexpr std::string_view kErsatz = "\xEF\xBF\xBD";
}

std::string utf8Bereinigt(std::string_view bytes) {
  std::string aus;
  aus.reserve(bytes.size());
  std::size_t i = 0;
  const std::size_t n = bytes.size();
  while (i < n) {
    const auto b = static_cast<std::uint8_t>(bytes[i]);
    if (b < 0x80) {
      aus.push_back(static_cast<char>(b));
      ++i;
      continue;
    }
    // Folgebytes und erlaubter Bereich des ersten Folgebytes je Startbyte
    // (schließt überlange Formen, Ersatzzeichen-Hälften und > U+10FFFF aus).
    std::size_t folge = 0;
    std::uint8_t unten = 0x80, oben = 0xBF;
    if (b >= 0xC2 && b <= 0xDF) {
      folge = 1;
    } else if (b >= 0xE0 && b <= 0xEF) {
      folge = 2;
      if (b == 0xE0) unten = 0xA0;
      if (b == 0xED) oben = 0x9F;
    } else if (b >= 0xF0 && b <= 0xF4) {
      folge = 3;
      if (b == 0xF0) unten = 0x90;
      if (b == 0xF4) oben = 0x8F;
    } else {
      aus += kErsatz;
      ++i;
      continue;
    }
    std::size_t j = 1;
    for (; j <= folge; ++j) {
      if (i + j >= n) break;
      const auto c = static_cast<std::uint8_t>(bytes[i + j]);
      const std::uint8_t lo = (j == 1) ? unten : 0x80;
      const std::uint8_t hi = (j == 1) ? oben : 0xBF;
      if (c < lo || c > hi) break;
    }
    if (j == folge + 1) {
      aus.append(bytes.substr(i, folge + 1));
      i += folge + 1;
    } else {
      // Die gültige Teilfolge bis zum Bruch wird als ein Ersatzzeichen gelesen.
      aus += kErsatz;
      i += j;
    }
  }
  return aus;
}

}  // namespace vl
