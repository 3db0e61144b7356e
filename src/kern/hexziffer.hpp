// hexziffer.hpp – Wert einer Hexziffer, für Prozent-Kodierung in Eintragsnamen, Links und Datei-URIs.
#pragma once

namespace vl {

// 0–15, oder -1, wenn das Zeichen keine Hexziffer ist.
inline int hexWert(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace vl
