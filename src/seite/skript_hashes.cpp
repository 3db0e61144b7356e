// skript_hashes.cpp – findet Inline-Skripte und bildet ihre CSP-Hashes.
#include "skript_hashes.hpp"

#include <sodium.h>

#include <algorithm>
#include <cctype>

namespace vl {

// The single quotes belong to the CSP syntax. The 32 hash bytes give 44 Base64 characters, and the
// buffer has room for the closing NUL.
std::string skriptHash(std::string_view text) {
  unsigned char h[crypto_hash_sha256_BYTES];
  crypto_hash_sha256(h, reinterpret_cast<const unsigned char*>(text.data()), text.size());
  char b64[sodium_base64_ENCODED_LEN(sizeof h, sodium_base64_VARIANT_ORIGINAL)];
  sodium_bin2base64(b64, sizeof b64, h, sizeof h, sodium_base64_VARIANT_ORIGINAL);
  return std::string("'sha256-") + b64 + "'";
}

// Searches a lower-case copy but hashes the original text. Lowering goes byte by byte, so
// positions are the same in both.
std::vector<std::string> inlineSkriptHashes(std::string_view html) {
  std::string klein(html);
  std::transform(klein.begin(), klein.end(), klein.begin(), [](unsigned char c) { return std::tolower(c); });
  std::vector<std::string> aus;
  std::size_t pos = 0;
  while ((pos = klein.find("<script", pos)) != std::string::npos) {
    const auto tagEnde = klein.find('>', pos);
    if (tagEnde == std::string::npos) break;
    const std::string_view tag(klein.data() + pos, tagEnde - pos);
    const auto schluss = klein.find("</script", tagEnde);
    if (schluss == std::string::npos) break;
    // For "<script>a()</script>" tagEnde is 7 and schluss is 11, so the three bytes from position
    // 8 are hashed.
    if (tag.find(" src=") == std::string_view::npos)
      aus.push_back(skriptHash(html.substr(tagEnde + 1, schluss - tagEnde - 1)));
    pos = schluss;
  }
  return aus;
}

}  // namespace vl
