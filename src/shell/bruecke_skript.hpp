// bruecke_skript.hpp – das eingebettete Brückenskript (bruecke.js) und sein CSP-Hash, beim Bau erzeugt.
#pragma once

#include <string_view>

namespace vl {

extern const std::string_view brueckeSkript;
extern const std::string_view brueckeSkriptHash;

}  // namespace vl
