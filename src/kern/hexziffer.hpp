// hexziffer.hpp – Hexziffern: ihr Wert (Prozent-Kodierung in Eintragsnamen, Links und Datei-URIs)
// und Bytes als Hextext (Prüfsummen).
#pragma once

#include <cstddef>
#include <string>

namespace vl {

// 0–15, oder -1, wenn das Zeichen keine Hexziffer ist.
inline int hexWert(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Je Byte zwei kleingeschriebene Hexziffern, wie sie im Manifest stehen.
inline std::string hexText(const unsigned char* bytes, std::size_t n) {
  static constexpr char kZiffern[] = "0123456789abcdef";
  std::string s;
  s.reserve(2 * n);
  for (std::size_t i = 0; i < n; ++i) {
    s.push_back(kZiffern[bytes[i] >> 4]);
    s.push_back(kZiffern[bytes[i] & 15]);
  }
  return s;
}

}  // namespace vl
