// utf8.hpp – Bytes als UTF-8 lesen; ungültige Folgen werden zu U+FFFD.
#pragma once

#include <string>
#include <string_view>

namespace vl {

// Liefert gültiges UTF-8. Jede ungültige Folge wird durch U+FFFD ersetzt,
// nach denselben Regeln wie TextDecoder im Browser (größte gültige Teilfolge).
std::string utf8Bereinigt(std::string_view bytes);

}  // namespace vl
