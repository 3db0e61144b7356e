// update_manifest.cpp – Versionsvergleich, Manifestfelder, Datum der Veröffentlichung.
#include "update_manifest.hpp"

#include <nlohmann/json.hpp>
#include <vector>

#include "bereich.hpp"

namespace vl {

namespace {

// Orders version strings by Semantic Versioning precedence and extracts one platform's entry from
// a JSON manifest. lesen turns a text into three numbers plus pre-release parts, or an error;
// versionVergleich ranks two such results as -1, 0 or 1. updateManifestLesen compares the
// manifest's version with itself to reject a malformed one before reading the other fields.
// updateDatum works independently of both.
struct Version {
  std::uint64_t kern[3];
  std::vector<std::string> vorab;
};

bool nurZiffern(std::string_view s) {
  return !s.empty() && s.find_first_not_of("0123456789") == std::string_view::npos;
}

// Empty pieces are kept so that callers can reject them: "1..2" gives "1", "" and "2", and an
// empty text gives one empty piece. The views point into the caller's text.
std::vector<std::string_view> teile(std::string_view s, char trenner) {
  std::vector<std::string_view> aus;
  for (std::size_t a = 0;;) {
    const auto e = s.find(trenner, a);
    aus.push_back(s.substr(a, e == std::string_view::npos ? std::string_view::npos : e - a));
    if (e == std::string_view::npos) return aus;
    a = e + 1;
  }
}

Ergebnis<Version> lesen(std::string_view text) {
  const std::string meldung = "Ungültige Versionsangabe: " + std::string(text);
  std::string_view s = text;
  if (!s.empty() && (s.front() == 'v' || s.front() == 'V')) s.remove_prefix(1);
  s = s.substr(0, s.find('+'));  // Build-Angaben zählen nicht
  // The build suffix has to be gone by now, or the hyphen in "1.0.0+a-b" would be taken for the
  // start of a pre-release.
  const auto strich = s.find('-');
  const std::string_view kern = s.substr(0, strich);
  const auto zahlen = teile(kern, '.');
  if (zahlen.size() != 3) return fehler(meldung);
  Version v{};
  for (int i = 0; i < 3; ++i) {
    const auto z = zahlen[static_cast<std::size_t>(i)];
    // A lone "0" is valid, "01" is not.
    if (!nurZiffern(z) || (z.size() > 1 && z.front() == '0')) return fehler(meldung);
    const auto wert = dezimalLesen(z);
    if (!wert) return fehler(meldung);
    v.kern[i] = *wert;
  }
  if (strich != std::string_view::npos) {
    // A bare trailing hyphen, as in "1.0.0-", produces one empty part and is rejected.
    for (const auto t : teile(s.substr(strich + 1), '.')) {
      if (t.empty() || t.find_first_not_of("0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz-") !=
                           std::string_view::npos)
        return fehler(meldung);
      // vorabTeil depends on this: without leading zeros, the longer of two numbers is the larger.
      if (nurZiffern(t) && t.size() > 1 && t.front() == '0') return fehler(meldung);
      v.vorab.emplace_back(t);
    }
  }
  return v;
}

// Numbers are compared as text, so their length is unlimited: "9" ranks below "10" because it is
// shorter, and "10" below "11" by its digits.
int vorabTeil(const std::string& a, const std::string& b) {
  const bool za = nurZiffern(a), zb = nurZiffern(b);
  if (za && zb) {
    if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;  // ohne führende Nullen
    return a.compare(b) < 0 ? -1 : a == b ? 0 : 1;
  }
  if (za != zb) return za ? -1 : 1;  // Zahlen vor Text
  return a.compare(b) < 0 ? -1 : a == b ? 0 : 1;
}

// The pointer refers into `o` and is valid only while that JSON value lives. A field of another
// type counts as absent.
const nlohmann::json* textFeld(const nlohmann::json& o, const char* name) {
  const auto it = o.find(name);
  return it != o.end() && it->is_string() ? &*it : nullptr;
}

}  // namespace

Ergebnis<int> versionVergleich(std::string_view a, std::string_view b) {
  auto va = lesen(a);
  if (!va) return fehler(va.error());
  auto vb = lesen(b);
  if (!vb) return fehler(vb.error());
  for (int i = 0; i < 3; ++i)
    if (va->kern[i] != vb->kern[i]) return va->kern[i] < vb->kern[i] ? -1 : 1;
  const auto& pa = va->vorab;
  const auto& pb = vb->vorab;
  // A release ranks above its own pre-releases: 1.0.0-rc.1 is older than 1.0.0.
  if (pa.empty() || pb.empty()) return pa.empty() == pb.empty() ? 0 : (pa.empty() ? 1 : -1);
  for (std::size_t i = 0; i < pa.size() && i < pb.size(); ++i)
    if (const int c = vorabTeil(pa[i], pb[i])) return c;
  // With equal leading parts, the longer list is newer: 1.0.0-rc comes before 1.0.0-rc.1.
  return pa.size() == pb.size() ? 0 : (pa.size() < pb.size() ? -1 : 1);
}

Ergebnis<UpdateEintrag> updateManifestLesen(std::string_view json, std::string_view plattform) {
  // With exceptions switched off, a syntax error yields a discarded value, which the next line
  // catches.
  const auto m = nlohmann::json::parse(json, nullptr, false);
  if (m.is_discarded() || !m.is_object()) return fehler("Das Update-Manifest ist kein gültiges JSON-Objekt");
  UpdateEintrag e;
  const auto* version = textFeld(m, "version");
  if (!version) version = textFeld(m, "name");
  if (!version) return fehler("Das Update-Manifest nennt keine Version");
  e.version = version->get<std::string>();
  if (auto v = versionVergleich(e.version, e.version); !v) return fehler(v.error());
  if (const auto* n = textFeld(m, "notes")) e.notizen = n->get<std::string>();
  if (const auto* d = textFeld(m, "pub_date")) e.veroeffentlicht = d->get<std::string>();
  const nlohmann::json* quelle = &m;
  // The top level counts only if it holds both fields; with just one of them, both are taken from
  // the platform entry.
  if (!textFeld(m, "url") || !textFeld(m, "signature")) {
    const auto p = m.find("platforms");
    const auto eintrag = p != m.end() && p->is_object() ? p->find(std::string(plattform)) : m.end();
    // The order matters: the first two tests keep p from being dereferenced at the end and
    // `eintrag` from being compared with an iterator of another object.
    if (p == m.end() || !p->is_object() || eintrag == p->end() || !eintrag->is_object())
      return fehler("Das Update-Manifest enthält keinen Eintrag für " + std::string(plattform));
    quelle = &*eintrag;
  }
  const auto* url = textFeld(*quelle, "url");
  const auto* signatur = textFeld(*quelle, "signature");
  if (!url || !signatur) return fehler("Das Update-Manifest enthält keinen Eintrag für " + std::string(plattform));
  e.url = url->get<std::string>();
  e.signatur = signatur->get<std::string>();
  if (const auto g = quelle->find("size"); g != quelle->end()) {
    // Negative numbers, fractions and quoted numbers are errors, while a missing size simply
    // leaves the field unset.
    if (!g->is_number_unsigned()) return fehler("Das Update-Manifest nennt keine gültige Größe des Updates");
    e.groesse = g->get<std::uint64_t>();
  }
  return e;
}

std::optional<std::string> updateDatum(std::string_view t) {
  // JJJJ-MM-TT am Anfang; der Versatz bestimmt den Tag schon, weil die Zeit in ihm angegeben ist.
  if (t.size() < 10 || t[4] != '-' || t[7] != '-') return std::nullopt;
  // Only the digits are checked, not the calendar: "2024-13-99" passes.
  for (const std::size_t i : {0u, 1u, 2u, 3u, 5u, 6u, 8u, 9u})
    if (t[i] < '0' || t[i] > '9') return std::nullopt;
  return std::string(t.substr(0, 10));
}

}  // namespace vl
