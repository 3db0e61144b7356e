// skript_hashes.hpp – SHA-256-Quellen der Inline-Skripte eines HTML-Dokuments für die CSP.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace vl {

// Für jedes <script> ohne src-Attribut: "'sha256-<Base64>'" über seinen Text.
std::vector<std::string> inlineSkriptHashes(std::string_view html);

// "'sha256-<Base64>'" über beliebige Bytes (auch für eingefügte Skripte der App).
std::string skriptHash(std::string_view text);

}  // namespace vl
