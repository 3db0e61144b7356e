// bereich.cpp – Range-Kopf (eine Form „bytes=a-b“, „bytes=a-“ oder „bytes=-n“) und Content-Range.
#include "bereich.hpp"

#include <algorithm>

namespace vl {

namespace {

// Parses the numbers and ranges of the HTTP headers Range and Content-Range without allocating.
// bereichLesen turns a Range value and the total size into inclusive first and last positions,
// clamped to the size and, on request, to a window; dezimalLesen supplies the overflow-checked
// numbers for both headers.
bool istLeerraum(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v'; }

std::string_view getrimmt(std::string_view s) {
  while (!s.empty() && istLeerraum(s.front())) s.remove_prefix(1);
  while (!s.empty() && istLeerraum(s.back())) s.remove_suffix(1);
  return s;
}

}  // namespace

std::optional<std::uint64_t> dezimalLesen(std::string_view text) {
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  std::uint64_t wert = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    const std::uint64_t ziffer = static_cast<std::uint64_t>(c - '0');
    // Tests before multiplying, so wert cannot wrap: 18446744073709551615 is still accepted, while
    // a final 6 instead of 5 is refused.
    if (wert > (UINT64_MAX - ziffer) / 10) return std::nullopt;
    wert = wert * 10 + ziffer;
  }
  return wert;
}

std::optional<std::uint64_t> gesamtAusContentRange(std::string_view wert) {
  const auto schnitt = wert.rfind('/');
  if (schnitt != std::string_view::npos) wert.remove_prefix(schnitt + 1);
  return dezimalLesen(getrimmt(wert));
}

std::optional<Bereich> bereichLesen(std::string_view kopf, std::uint64_t groesse, Fenster kuerzen) {
  kopf = getrimmt(kopf);
  constexpr std::string_view kEinheit = "bytes=";
  if (!kopf.starts_with(kEinheit)) return std::nullopt;
  kopf.remove_prefix(kEinheit.size());
  kopf = kopf.substr(0, kopf.find(','));
  const auto strich = kopf.find('-');
  if (strich == std::string_view::npos) return std::nullopt;
  const std::string_view startText = getrimmt(kopf.substr(0, strich));
  const std::string_view endText = getrimmt(kopf.substr(strich + 1));
  // An empty source satisfies no range, and groesse - 1 below would wrap around.
  if (groesse == 0) return std::nullopt;

  Bereich b{};
  std::uint64_t fenster = kFensterGeschlossen;
  if (!startText.empty()) {
    const auto start = dezimalLesen(startText);
    if (!start || *start > groesse - 1) return std::nullopt;
    b.erstes = *start;
    if (!endText.empty()) {
      const auto ende = dezimalLesen(endText);
      if (!ende || *ende < b.erstes) return std::nullopt;
      // An end beyond the source is cut to the last byte, but a start beyond it was refused above.
      b.letztes = std::min(*ende, groesse - 1);
    } else {
      b.letztes = groesse - 1;
      // Only the open form gets the small window: "bytes=0-" on 10000000 bytes ends at 4194303.
      fenster = kFensterOffen;
    }
  } else {
    const auto n = dezimalLesen(endText);
    if (!n || *n == 0) return std::nullopt;
    // The suffix form counts from the end: "bytes=-500" of 1234 bytes gives 734 to 1233. A suffix
    // longer than the source means all of it.
    b.erstes = *n > groesse ? 0 : groesse - *n;
    b.letztes = groesse - 1;
  }
  // Als Abstand verglichen: erstes + fenster liefe bei Größen nahe 2^64 über.
  if (kuerzen == Fenster::kuerzen && b.letztes - b.erstes >= fenster) b.letztes = b.erstes + fenster - 1;
  return b;
}

}  // namespace vl
