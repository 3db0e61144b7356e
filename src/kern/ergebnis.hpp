// ergebnis.hpp – Ergebnistyp des Kerns: ein Wert oder genau eine deutsche Meldung.
#pragma once

#include <cstdint>
#include <expected>
#include <string>
#include <system_error>
#include <vector>

namespace vl {

template <class T>
using Ergebnis = std::expected<T, std::string>;

inline std::unexpected<std::string> fehler(std::string meldung) {
  return std::unexpected<std::string>(std::move(meldung));
}

using Bytes = std::vector<std::uint8_t>;

// Beschreibung einer Fehlernummer des Systems (thread-sicher, anders als strerror).
inline std::string systemText(int nummer) { return std::generic_category().message(nummer); }

}  // namespace vl
