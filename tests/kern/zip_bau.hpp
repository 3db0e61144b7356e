// zip_bau.hpp – baut Projektdateien für Kerntests im Speicher.
//
// Bewusst unabhängig vom Packwerkzeug: die Tests sollen jede Abweichung
// erzeugen können (Methode, Zusatzfelder, doppelte Namen, Kommentare, falsche
// Signaturen), und der Sanitizer-Bau enthält nur Kern und Kerntests. Das
// Ergebnis nennt die Offsets aller Sätze, damit Tests gezielt Bytes ändern.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "ergebnis.hpp"

namespace vltest {

using vl::Bytes;

// Writes the low byte first, so 0x1234 becomes 34 12. It only overwrites bytes that are already
// there: at() throws on a position past the end instead of growing the buffer.
inline void setze16(Bytes& b, std::uint64_t at, std::uint16_t v) {
  for (int i = 0; i < 2; ++i) b.at(at + i) = static_cast<std::uint8_t>(v >> (8 * i));
}
inline void setze32(Bytes& b, std::uint64_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b.at(at + i) = static_cast<std::uint8_t>(v >> (8 * i));
}
inline void setze64(Bytes& b, std::uint64_t at, std::uint64_t v) {
  for (int i = 0; i < 8; ++i) b.at(at + i) = static_cast<std::uint8_t>(v >> (8 * i));
}
// Grows the buffer first, because setze16 cannot append; the write position is therefore taken
// from the new size.
inline void an16(Bytes& b, std::uint16_t v) {
  b.resize(b.size() + 2);
  setze16(b, b.size() - 2, v);
}
inline void an32(Bytes& b, std::uint32_t v) {
  b.resize(b.size() + 4);
  setze32(b, b.size() - 4, v);
}
inline void an64(Bytes& b, std::uint64_t v) {
  b.resize(b.size() + 8);
  setze64(b, b.size() - 8, v);
}
inline void an(Bytes& b, std::string_view s) { b.insert(b.end(), s.begin(), s.end()); }
inline void an(Bytes& b, const Bytes& s) { b.insert(b.end(), s.begin(), s.end()); }

inline Bytes bytes(std::string_view s) { return Bytes(s.begin(), s.end()); }

// Ein Zusatzfeldblock: id, Länge, Daten.
inline Bytes block(std::uint16_t id, const Bytes& daten) {
  // The length field has 16 bits and counts only daten, not the four bytes of id and length.
  // Sixteen bytes of data give a block of 20 bytes. daten must stay at or below 65535 bytes for
  // the length to match.
  Bytes b;
  an16(b, id);
  an16(b, static_cast<std::uint16_t>(daten.size()));
  an(b, daten);
  return b;
}
inline Bytes werte64(std::initializer_list<std::uint64_t> werte) {
  Bytes b;
  for (auto w : werte) an64(b, w);
  return b;
}

// Table-driven CRC-32 in the reflected form, which is why it shifts right and indexes with the low
// byte. The table is built once, on the first call. Empty input yields 0, since the start value
// and the final XOR cancel out.
inline std::uint32_t crc32(const Bytes& d) {
  static const auto tabelle = [] {
    std::array<std::uint32_t, 256> t{};
    for (std::uint32_t i = 0; i < 256; ++i) {
      std::uint32_t c = i;
      for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      t[i] = c;
    }
    return t;
  }();
  std::uint32_t c = 0xFFFFFFFFu;
  for (auto x : d) c = tabelle[(c ^ x) & 0xFF] ^ (c >> 8);
  return c ^ 0xFFFFFFFFu;
}

constexpr std::uint32_t kVoll32 = 0xFFFFFFFF;

// Describes one entry. daten goes into the file unchanged whatever methode says, and the CRC and
// sizes are computed from these same bytes. For a compressed entry the caller has to supply bytes
// that are already packed.
struct ZipTeil {
  std::string name;  // rohe Bytes, auch ungültiges UTF-8
  Bytes daten;
  std::uint16_t methode = 0;
  Bytes lokalExtra;    // hinter einen eventuellen lokalen ZIP64-Block
  Bytes zentralExtra;  // hinter einen eventuellen zentralen ZIP64-Block
  std::string kommentar;
  // Größen und Kopfoffset stehen als 0xFFFFFFFF im Satz und im Block 0x0001.
  bool zip64 = false;
  // Überschreiben die 32-Bit-Felder des Zentralsatzes unabhängig von allem anderen.
  std::optional<std::uint32_t> groesse32, komprimiert32, kopf32;
};

// All offsets count from the start of bytes, including any vorspann. kopf, daten and satz share
// one index, the order of the eintrag calls.
struct ZipDatei {
  Bytes bytes;
  std::vector<std::uint64_t> kopf;   // Offset jedes lokalen Kopfes
  std::vector<std::uint64_t> daten;  // Datenoffset jedes Eintrags
  std::vector<std::uint64_t> satz;   // Offset jedes Zentralsatzes (in der Datei)
  std::uint64_t vzOffset = 0, vzGroesse = 0;
  std::uint64_t zip64Ende = 0, locator = 0;  // nur mit ZIP64-Endsatz
  std::uint64_t ende = 0;                    // Endsatz

  std::uint64_t groesse() const { return bytes.size(); }
};

class ZipBau {
 public:
  ZipBau& eintrag(ZipTeil t) {
    teile_.push_back(std::move(t));
    return *this;
  }
  ZipBau& eintrag(std::string name, std::string_view daten) {
    ZipTeil t;
    t.name = std::move(name);
    t.daten = bytes(daten);
    return eintrag(std::move(t));
  }
  // ZIP64-Endsatz und Locator; `voll`: der Endsatz hält 0xFFFF/0xFFFFFFFF statt der Werte.
  ZipBau& zip64Ende(bool voll = true) {
    zip64Ende_ = true;
    endeVoll_ = voll;
    return *this;
  }
  ZipBau& kommentar(std::string k) {
    kommentar_ = std::move(k);
    return *this;
  }
  // Bytes vor dem ersten lokalen Kopf (etwa ein Startprogramm oder Müll).
  ZipBau& vorspann(Bytes v) {
    vorspann_ = std::move(v);
    return *this;
  }

  ZipDatei bauen() const {
    ZipDatei z;
    Bytes& b = z.bytes;
    an(b, vorspann_);
    for (const auto& t : teile_) {
      z.kopf.push_back(b.size());
      Bytes extra;
      if (t.zip64) extra = block(0x0001, werte64({t.daten.size(), t.daten.size()}));
      an(extra, t.lokalExtra);
      an32(b, 0x04034b50);
      gleicheFelder(b, t);
      an32(b, t.zip64 ? kVoll32 : static_cast<std::uint32_t>(t.daten.size()));
      an32(b, t.zip64 ? kVoll32 : static_cast<std::uint32_t>(t.daten.size()));
      an16(b, static_cast<std::uint16_t>(t.name.size()));
      an16(b, static_cast<std::uint16_t>(extra.size()));
      an(b, t.name);
      an(b, extra);
      z.daten.push_back(b.size());
      an(b, t.daten);
    }
    z.vzOffset = b.size();
    for (std::size_t i = 0; i < teile_.size(); ++i) {
      const auto& t = teile_[i];
      z.satz.push_back(b.size());
      Bytes extra;
      if (t.zip64) extra = block(0x0001, werte64({t.daten.size(), t.daten.size(), z.kopf[i]}));
      an(extra, t.zentralExtra);
      const auto g = static_cast<std::uint32_t>(t.daten.size());
      an32(b, 0x02014b50);
      an16(b, 0x031E);
      gleicheFelder(b, t);
      an32(b, t.komprimiert32.value_or(t.zip64 ? kVoll32 : g));
      an32(b, t.groesse32.value_or(t.zip64 ? kVoll32 : g));
      an16(b, static_cast<std::uint16_t>(t.name.size()));
      an16(b, static_cast<std::uint16_t>(extra.size()));
      an16(b, static_cast<std::uint16_t>(t.kommentar.size()));
      an16(b, 0);
      an16(b, 0);
      an32(b, 0x81A40000u);
      an32(b, t.kopf32.value_or(t.zip64 ? kVoll32 : static_cast<std::uint32_t>(z.kopf[i])));
      an(b, t.name);
      an(b, extra);
      an(b, t.kommentar);
    }
    z.vzGroesse = b.size() - z.vzOffset;
    const std::uint64_t n = teile_.size();
    if (zip64Ende_) {
      z.zip64Ende = b.size();
      an32(b, 0x06064b50);
      an64(b, 44);
      an16(b, 45);
      an16(b, 45);
      an32(b, 0);
      an32(b, 0);
      an64(b, n);
      an64(b, n);
      an64(b, z.vzGroesse);
      an64(b, z.vzOffset);
      z.locator = b.size();
      an32(b, 0x07064b50);
      an32(b, 0);
      an64(b, z.zip64Ende);
      an32(b, 1);
    }
    const bool voll = zip64Ende_ && endeVoll_;
    z.ende = b.size();
    an32(b, 0x06054b50);
    an16(b, 0);
    an16(b, 0);
    an16(b, voll ? 0xFFFF : static_cast<std::uint16_t>(n));
    an16(b, voll ? 0xFFFF : static_cast<std::uint16_t>(n));
    an32(b, voll ? kVoll32 : static_cast<std::uint32_t>(z.vzGroesse));
    an32(b, voll ? kVoll32 : static_cast<std::uint32_t>(z.vzOffset));
    an16(b, static_cast<std::uint16_t>(kommentar_.size()));
    an(b, kommentar_);
    return z;
  }

 private:
  // Was lokaler Kopf und Zentralsatz gleich tragen: nötige Version, Schalter, Methode, Zeit, Datum, CRC-32.
  static void gleicheFelder(Bytes& b, const ZipTeil& t) {
    an16(b, t.zip64 ? 45 : 20);
    an16(b, 0);
    an16(b, t.methode);
    an16(b, 0);
    an16(b, 0x21);
    an32(b, crc32(t.daten));
  }

  std::vector<ZipTeil> teile_;
  bool zip64Ende_ = false;
  bool endeVoll_ = true;
  std::string kommentar_;
  Bytes vorspann_;
};

// Feldpositionen im Zentralsatz und im lokalen Kopf, relativ zum Satzanfang.
namespace feld {
// Up to kKopfOffset the positions are added to an element of satz, the kLokal ones to an element
// of kopf. The method sits elsewhere in the local header, so this value does not fit there.
inline constexpr std::uint64_t kMethode = 10;
inline constexpr std::uint64_t kKomprimiert = 20;
inline constexpr std::uint64_t kGroesse = 24;
inline constexpr std::uint64_t kNameLaenge = 28;
inline constexpr std::uint64_t kExtraLaenge = 30;
inline constexpr std::uint64_t kKommentarLaenge = 32;
inline constexpr std::uint64_t kKopfOffset = 42;
inline constexpr std::uint64_t kLokalNameLaenge = 26;
inline constexpr std::uint64_t kLokalExtraLaenge = 28;
// Endsatz
inline constexpr std::uint64_t kEndeAnzahl = 10;
// Relative to ende. This field and the next are 32 bits wide and need setze32, while the count
// before them takes setze16.
inline constexpr std::uint64_t kEndeVzGroesse = 12;
inline constexpr std::uint64_t kEndeVzOffset = 16;
// ZIP64-Endsatz und Locator
inline constexpr std::uint64_t kZ64Anzahl = 32;
// Relative to zip64Ende. Count, size and offset are 64 bits wide here, so they are changed with
// setze64.
inline constexpr std::uint64_t kZ64VzGroesse = 40;
inline constexpr std::uint64_t kZ64VzOffset = 48;
// Relative to locator; the 64-bit field there holds the offset of the ZIP64 end record.
inline constexpr std::uint64_t kLocatorSatz = 8;
}  // namespace feld

}  // namespace vltest
