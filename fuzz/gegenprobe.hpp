// gegenprobe.hpp – Prüfmakro und unabhängig geschriebene Vergleichsleser der Fuzz-Ziele.
//
// Die Vergleichsleser folgen den Regeln des Formats Schritt für Schritt und
// teilen keinen Code mit dem Kern; weichen beide voneinander ab, ist einer falsch.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// Bricht mit Text ab; libFuzzer hält die Eingabe als Absturz fest.
#define VL_PRUEFEN(bedingung, text)                                                      \
  do {                                                                                   \
    if (!(bedingung)) {                                                                  \
      std::fprintf(stderr, "Prüfung verletzt: %s (%s:%d): %s\n", #bedingung, __FILE__, \
                   __LINE__, std::string(text).c_str());                                 \
      std::abort();                                                                      \
    }                                                                                    \
  } while (0)

namespace gegenprobe {

// Bytes lesbar für Fundmeldungen: druckbares ASCII bleibt, alles andere als \xHH.
inline std::string zeigen(std::string_view s) {
  std::string aus;
  for (const char c : s) {
    const auto b = static_cast<unsigned char>(c);
    if (b >= 0x20 && b < 0x7F && b != '\\') {
      aus += c;
    } else {
      static constexpr char kHex[] = "0123456789abcdef";
      aus += "\\x";
      aus += kHex[b >> 4];
      aus += kHex[b & 15];
    }
  }
  return aus;
}

inline constexpr std::uint64_t kMiB = 1048576;

// Strenge UTF-8-Prüfung nach RFC 3629 (keine überlangen Formen, keine Ersatzhälften,
// nichts über U+10FFFF), über die dekodierten Codepunkte statt über Bytebereiche.
inline bool gueltigesUtf8(std::string_view s) {
  std::size_t i = 0;
  while (i < s.size()) {
    const auto b = static_cast<unsigned char>(s[i]);
    int laenge;
    std::uint32_t cp;
    if (b < 0x80) { laenge = 1; cp = b; }
    else if ((b & 0xE0) == 0xC0) { laenge = 2; cp = b & 0x1F; }
    else if ((b & 0xF0) == 0xE0) { laenge = 3; cp = b & 0x0F; }
    else if ((b & 0xF8) == 0xF0) { laenge = 4; cp = b & 0x07; }
    else return false;
    if (s.size() - i < static_cast<std::size_t>(laenge)) return false;
    for (int k = 1; k < laenge; ++k) {
      const auto c = static_cast<unsigned char>(s[i + k]);
      if ((c & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (c & 0x3F);
    }
    static constexpr std::uint32_t kKleinster[] = {0, 0, 0x80, 0x800, 0x10000};
    if (cp < kKleinster[laenge] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
    i += static_cast<std::size_t>(laenge);
  }
  return true;
}

inline void utf8Anhaengen(std::string& aus, std::uint32_t cp) {
  if (cp < 0x80) {
    aus.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    aus.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    aus.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    aus.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    aus.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    aus.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    aus.push_back(static_cast<char>(0xF0 | (cp >> 18)));
    aus.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    aus.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    aus.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

// Der UTF-8-Dekodierer der Browser (TextDecoder) als Zustandsautomat: Codepunkte
// werden zusammengesetzt und neu kodiert, ein unpassendes Folgebyte wird neu gelesen.
inline std::string browserDekodiert(std::string_view bytes) {
  std::string aus;
  std::uint32_t cp = 0;
  int noetig = 0, gesehen = 0;
  unsigned unten = 0x80, oben = 0xBF;
  std::size_t i = 0;
  while (i < bytes.size()) {
    const auto b = static_cast<unsigned char>(bytes[i]);
    if (noetig == 0) {
      ++i;
      if (b <= 0x7F) {
        aus.push_back(static_cast<char>(b));
      } else if (b >= 0xC2 && b <= 0xDF) {
        noetig = 1;
        cp = b & 0x1F;
      } else if (b >= 0xE0 && b <= 0xEF) {
        if (b == 0xE0) unten = 0xA0;
        if (b == 0xED) oben = 0x9F;
        noetig = 2;
        cp = b & 0x0F;
      } else if (b >= 0xF0 && b <= 0xF4) {
        if (b == 0xF0) unten = 0x90;
        if (b == 0xF4) oben = 0x8F;
        noetig = 3;
        cp = b & 0x07;
      } else {
        utf8Anhaengen(aus, 0xFFFD);
      }
      continue;
    }
    if (b < unten || b > oben) {
      cp = 0;
      noetig = gesehen = 0;
      unten = 0x80;
      oben = 0xBF;
      utf8Anhaengen(aus, 0xFFFD);
      continue;  // dasselbe Byte noch einmal als Anfang lesen
    }
    unten = 0x80;
    oben = 0xBF;
    cp = (cp << 6) | (b & 0x3F);
    ++gesehen;
    ++i;
    if (gesehen == noetig) {
      utf8Anhaengen(aus, cp);
      cp = 0;
      noetig = gesehen = 0;
    }
  }
  if (noetig != 0) utf8Anhaengen(aus, 0xFFFD);
  return aus;
}

// Prozent-Dekodierung der Eintragsnamen: „%“ mit zwei Hexziffern wird ein Byte,
// alles andere (auch „+“ und ein „%“ ohne zwei Hexziffern) bleibt, wie es ist.
inline std::string prozentRoh(std::string_view text) {
  auto hex = [](char c) -> int {
    static constexpr std::string_view kZiffern = "0123456789abcdef";
    const char klein = (c >= 'A' && c <= 'F') ? static_cast<char>(c - 'A' + 'a') : c;
    const auto p = kZiffern.find(klein);
    return p == std::string_view::npos ? -1 : static_cast<int>(p);
  };
  std::string aus;
  std::size_t i = 0;
  while (i < text.size()) {
    if (text[i] == '%' && text.size() - i >= 3 && hex(text[i + 1]) >= 0 && hex(text[i + 2]) >= 0) {
      aus.push_back(static_cast<char>(hex(text[i + 1]) * 16 + hex(text[i + 2])));
      i += 3;
    } else {
      aus.push_back(text[i++]);
    }
  }
  return aus;
}

// Leerraum im Range-Kopf: Leerzeichen, Tabulator, CR, LF, FF, VT.
inline bool leer(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

inline std::string_view ohneLeerraum(std::string_view s) {
  std::size_t a = 0, e = s.size();
  while (a < e && leer(s[a])) ++a;
  while (e > a && leer(s[e - 1])) --e;
  return s.substr(a, e - a);
}

// Dezimalzahl mit höchstens einem „+“, gerechnet in 128 Bit, dann gegen 2^64 geprüft.
inline std::optional<std::uint64_t> zahl(std::string_view t) {
  std::size_t i = (!t.empty() && t[0] == '+') ? 1 : 0;
  if (i == t.size()) return std::nullopt;
  unsigned __int128 w = 0;
  for (; i < t.size(); ++i) {
    if (t[i] < '0' || t[i] > '9') return std::nullopt;
    w = w * 10 + static_cast<unsigned>(t[i] - '0');
    if (w > UINT64_MAX) return std::nullopt;
  }
  return static_cast<std::uint64_t>(w);
}

struct ErwarteterBereich {
  std::uint64_t erstes, letztes;
  bool offen;  // Form „bytes=a-“ (Fenster 4 MiB)
};

// Regeln des Range-Kopfes einer Eintragsanfrage; kein Ergebnis heißt 416. Ohne `kuerzen` (Prüfsummen)
// gilt der Bereich ganz.
inline std::optional<ErwarteterBereich> bereich(std::string_view kopf, std::uint64_t groesse, bool kuerzen = true) {
  kopf = ohneLeerraum(kopf);
  if (kopf.substr(0, 6) != "bytes=") return std::nullopt;
  std::string_view erster = kopf.substr(6);
  if (const auto komma = erster.find(','); komma != std::string_view::npos) erster = erster.substr(0, komma);
  const auto strich = erster.find('-');
  if (strich == std::string_view::npos) return std::nullopt;
  const auto a = ohneLeerraum(erster.substr(0, strich));
  const auto b = ohneLeerraum(erster.substr(strich + 1));
  if (groesse == 0) return std::nullopt;
  unsigned __int128 erstes, letztes, fenster;
  bool offen = false;
  if (a.empty()) {
    const auto n = zahl(b);
    if (!n || *n == 0) return std::nullopt;
    erstes = *n >= groesse ? 0 : groesse - *n;
    letztes = groesse - 1;
    fenster = 32 * kMiB;
  } else {
    const auto s = zahl(a);
    if (!s || *s >= groesse) return std::nullopt;
    erstes = *s;
    if (b.empty()) {
      letztes = groesse - 1;
      fenster = 4 * kMiB;
      offen = true;
    } else {
      const auto e = zahl(b);
      if (!e || *e < *s) return std::nullopt;
      letztes = *e < groesse ? *e : groesse - 1;
      fenster = 32 * kMiB;
    }
  }
  if (kuerzen && letztes - erstes + 1 > fenster) letztes = erstes + fenster - 1;
  return ErwarteterBereich{static_cast<std::uint64_t>(erstes), static_cast<std::uint64_t>(letztes), offen};
}

// Base64 nach RFC 4648 mit Auffüllung, streng: Länge ein Vielfaches von vier, „=“ nur am Ende,
// ungenutzte Bits null. Nichts bei jeder Abweichung.
inline std::optional<std::string> base64Roh(std::string_view t) {
  const auto wert = [](char c) -> int {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
  };
  if (t.size() % 4 != 0) return std::nullopt;
  std::string aus;
  for (std::size_t i = 0; i < t.size(); i += 4) {
    const bool letzte = i + 4 == t.size();
    int auffuellung = 0;
    if (letzte && t[i + 3] == '=') auffuellung = t[i + 2] == '=' ? 2 : 1;
    std::uint32_t n = 0;
    for (int k = 0; k < 4 - auffuellung; ++k) {
      const int w = wert(t[i + static_cast<std::size_t>(k)]);
      if (w < 0) return std::nullopt;
      n = (n << 6) | static_cast<std::uint32_t>(w);
    }
    n <<= 6 * auffuellung;
    if (auffuellung == 2 && (n & 0xFFFF) != 0) return std::nullopt;
    if (auffuellung == 1 && (n & 0xFF) != 0) return std::nullopt;
    aus += static_cast<char>(n >> 16);
    if (auffuellung < 2) aus += static_cast<char>((n >> 8) & 0xFF);
    if (auffuellung < 1) aus += static_cast<char>(n & 0xFF);
  }
  return aus;
}

// Base64-Hülle aus Einstellung oder Manifest: Leerzeichen, Tabulatoren und Zeilenenden werden
// übergangen, jedes andere Zeichen außerhalb des Alphabets (auch ein Nullbyte) macht sie ungültig.
inline std::optional<std::string> huelleRoh(std::string_view t) {
  std::string ohneLeerraum;
  for (const char c : t) {
    if (c == '\0') return std::nullopt;
    if (c != ' ' && c != '\t' && c != '\r' && c != '\n') ohneLeerraum += c;
  }
  return base64Roh(ohneLeerraum);
}

inline std::string base64Schreiben(std::string_view roh) {
  static constexpr char kZeichen[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string aus;
  for (std::size_t i = 0; i < roh.size(); i += 3) {
    const std::size_t n = roh.size() - i < 3 ? roh.size() - i : 3;
    std::uint32_t w = 0;
    for (std::size_t k = 0; k < 3; ++k) w = (w << 8) | (k < n ? static_cast<std::uint8_t>(roh[i + k]) : 0u);
    for (std::size_t k = 0; k < 4; ++k) aus += k <= n ? kZeichen[(w >> (18 - 6 * k)) & 63] : '=';
  }
  return aus;
}

// Zeilen einer Schlüssel- oder Signaturdatei von minisign: jedes Stück zwischen „\n“ ist eine
// Zeile ohne ein „\r“ am Ende; leere Zeilen am Dateiende zählen nicht.
inline std::vector<std::string> minisignZeilen(std::string_view text) {
  std::vector<std::string> aus(1);
  for (const char c : text) {
    if (c == '\n') aus.emplace_back();
    else aus.back() += c;
  }
  for (auto& z : aus)
    if (!z.empty() && z.back() == '\r') z.pop_back();
  while (!aus.empty() && aus.back().empty()) aus.pop_back();
  return aus;
}

}  // namespace gegenprobe
