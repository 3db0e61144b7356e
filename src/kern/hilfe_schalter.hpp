// hilfe_schalter.hpp – „--help“ und „-h“: jedes Programm nennt dann seinen Aufruf und tut sonst nichts.
#pragma once

#include <ostream>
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

// Ist Hilfe verlangt, stehen Aufruf und Beschreibung danach auf `aus`, und das Programm hat nichts mehr zu tun.
inline bool hilfeGegeben(int argc, const char* const* argv, std::string_view aufruf, std::string_view beschreibung,
                         std::ostream& aus) {
  if (!hilfeVerlangt(argc, argv)) return false;
  aus << aufruf << beschreibung;
  return true;
}

}  // namespace vl
