// link_text.hpp – Ordovan-Links für Tests: die Adresse der Projektdatei formkodiert im Parameter url.
#pragma once

#include <cctype>
#include <string>
#include <string_view>

namespace vltest {

inline std::string formKodiert(std::string_view s) {
  std::string aus;
  for (unsigned char c : s) {
    if (std::isalnum(c) || c == '.' || c == '-' || c == '_') aus.push_back(static_cast<char>(c));
    else if (c == ' ') aus.push_back('+');
    else aus += "%" + std::string(1, "0123456789ABCDEF"[c >> 4]) + "0123456789ABCDEF"[c & 15];
  }
  return aus;
}

inline std::string linkAuf(const std::string& adresse, const std::string& name = "Haltung 12.vl3d") {
  return "velorin://oeffnen?url=" + formKodiert(adresse) + "&name=" + formKodiert(name);
}

}  // namespace vltest
