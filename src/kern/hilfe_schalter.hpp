// hilfe_schalter.hpp – „--help“ und „-h“: jedes Programm nennt dann seinen Aufruf und tut sonst nichts.
#pragma once

#include <string_view>

namespace vl {

// Wie bei Befehlszeilenprogrammen üblich, gleich an welcher Stelle der Schalter steht.
inline bool hilfeVerlangt(int argc, const char* const* argv) {
  for (int i = 1; i < argc; ++i) {
    const std::string_view a = argv[i];
    if (a == "--help" || a == "-h") return true;
  }
  return false;
}

}  // namespace vl
