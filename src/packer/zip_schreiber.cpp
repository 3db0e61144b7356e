// zip_schreiber.cpp – lokale Köpfe, Daten, Zentralverzeichnis, ZIP64-Endsätze.
#include "zip_schreiber.hpp"

#include <zlib.h>

namespace vl {

namespace {

// Builds a ZIP archive front to back on a sink that cannot go back, so an entry's size and
// checksum must be known before its data. eintrag writes header and data, then keeps a record with
// the header's offset; abschliessen turns these records into the central directory and the end
// records. position_ counts the bytes handed on and supplies the offsets. Call eintrag for the
// entries first and abschliessen once, last.
constexpr std::uint64_t kVoll32 = 0xFFFFFFFF;
constexpr std::uint16_t kDosZeit = 0;                         // 00:00:00
// The DOS date counts years from 1980 starting at bit 9, then month, then day: 20, 1, 1 gives
// 10273.
constexpr std::uint16_t kDosDatum = (20 << 9) | (1 << 5) | 1;  // 2000-01-01
constexpr std::uint16_t kUtf8Flag = 0x0800;

// Little-endian on every machine: u16(0x1234) appends 34 12. Higher bytes are dropped silently, so
// callers check the range or pass a marker.
struct Puffer {
  std::vector<std::uint8_t> b;
  void u16(std::uint64_t v) { for (int i = 0; i < 2; ++i) b.push_back(static_cast<std::uint8_t>(v >> (8 * i))); }
  void u32(std::uint64_t v) { for (int i = 0; i < 4; ++i) b.push_back(static_cast<std::uint8_t>(v >> (8 * i))); }
  void u64(std::uint64_t v) { for (int i = 0; i < 8; ++i) b.push_back(static_cast<std::uint8_t>(v >> (8 * i))); }
  void text(const std::string& s) { b.insert(b.end(), s.begin(), s.end()); }
};

}  // namespace

// zlib takes the length as uInt, hence steps of at most 1 GiB: 2.5 GiB needs three calls. Length 0
// returns crc unchanged.
std::uint32_t crc32Weiter(std::uint32_t crc, const std::uint8_t* daten, std::size_t laenge) {
  while (laenge > 0) {
    const auto stueck = static_cast<uInt>(laenge > (1u << 30) ? (1u << 30) : laenge);
    crc = static_cast<std::uint32_t>(::crc32(crc, daten, stueck));
    daten += stueck;
    laenge -= stueck;
  }
  return crc;
}

Ergebnis<void> ZipSchreiber::schreiben(const std::vector<std::uint8_t>& b) {
  auto ok = senke_(b.data(), b.size());
  if (ok) position_ += b.size();
  return ok;
}

Ergebnis<void> ZipSchreiber::eintrag(const ZipEintrag& e) {
  if (e.name.size() > 0xFFFF) return fehler("Eintragsname zu lang: " + e.name.substr(0, 80) + " …");
  const std::uint64_t kopfOffset = position_;
  // kVoll32 is itself the marker for "see the ZIP64 field", so a size of exactly that value
  // already needs ZIP64.
  const bool zip64 = optionen_.zip64Erzwingen || e.groesse >= kVoll32;
  Puffer p;
  p.u32(0x04034b50);
  p.u16(zip64 ? 45 : 20);
  p.u16(kUtf8Flag);
  p.u16(0);
  p.u16(kDosZeit);
  p.u16(kDosDatum);
  p.u32(e.crc32);
  p.u32(zip64 ? kVoll32 : e.groesse);
  p.u32(zip64 ? kVoll32 : e.groesse);
  p.u16(e.name.size());
  p.u16(zip64 ? 20 : 0);
  p.text(e.name);
  if (zip64) {
    p.u16(0x0001);
    p.u16(16);
    p.u64(e.groesse);
    p.u64(e.groesse);
  }
  if (auto ok = schreiben(p.b); !ok) return ok;

  std::uint64_t geschrieben = 0;
  Senke zaehler = [&](const std::uint8_t* d, std::size_t n) -> Ergebnis<void> {
    geschrieben += n;
    return senke_(d, n);
  };
  if (auto ok = e.daten(zaehler); !ok) return ok;
  // The data went past schreiben, so position_ catches up here, before the next entry takes its
  // offset.
  position_ += geschrieben;
  if (geschrieben != e.groesse) return fehler("Größe von " + e.name + " hat sich beim Packen geändert");
  zentral_.push_back(Zentral{e.name, e.groesse, e.crc32, kopfOffset});
  return {};
}

Ergebnis<void> ZipSchreiber::abschliessen() {
  if (optionen_.kommentar.size() > 0xFFFF) return fehler("Archivkommentar ist länger als 65.535 Bytes");
  const std::uint64_t vzOffset = position_;
  Puffer p;
  for (const auto& z : zentral_) {
    const bool alle = optionen_.zip64Erzwingen;
    const bool groß = alle || z.groesse >= kVoll32;
    const bool weit = alle || z.kopfOffset >= kVoll32;
    // Holds only values whose 32-bit field carries the marker, sizes before offset. Ten bytes at
    // offset 5 GiB give just the offset: 8 bytes, 12 with the field's own head.
    Puffer extra;
    if (groß) {
      extra.u64(z.groesse);
      extra.u64(z.groesse);
    }
    if (weit) extra.u64(z.kopfOffset);
    p.u32(0x02014b50);
    p.u16((3 << 8) | 45);  // erstellt unter Unix
    p.u16(groß || weit ? 45 : 20);
    p.u16(kUtf8Flag);
    p.u16(0);
    p.u16(kDosZeit);
    p.u16(kDosDatum);
    p.u32(z.crc32);
    p.u32(groß ? kVoll32 : z.groesse);
    p.u32(groß ? kVoll32 : z.groesse);
    p.u16(z.name.size());
    p.u16(extra.b.empty() ? 0 : extra.b.size() + 4);
    p.u16(0);
    p.u16(0);
    p.u16(0);
    p.u32(0100644u << 16);
    p.u32(weit ? kVoll32 : z.kopfOffset);
    p.text(z.name);
    if (!extra.b.empty()) {
      p.u16(0x0001);
      p.u16(extra.b.size());
      p.b.insert(p.b.end(), extra.b.begin(), extra.b.end());
    }
  }
  // Must be taken before the end records join the same buffer.
  const std::uint64_t vzGroesse = p.b.size();
  const std::uint64_t anzahl = zentral_.size();
  const bool zip64 = optionen_.zip64Erzwingen || anzahl >= 0xFFFF || vzGroesse >= kVoll32 ||
                     vzOffset >= kVoll32;
  if (zip64) {
    const std::uint64_t satzOffset = vzOffset + vzGroesse;
    p.u32(0x06064b50);
    // Counts what follows this number in the record: 12 bytes of versions and disk numbers plus
    // four 8-byte values.
    p.u64(44);
    p.u16((3 << 8) | 45);
    p.u16(45);
    p.u32(0);
    p.u32(0);
    p.u64(anzahl);
    p.u64(anzahl);
    p.u64(vzGroesse);
    p.u64(vzOffset);
    p.u32(0x07064b50);
    p.u32(0);
    p.u64(satzOffset);
    p.u32(1);
  }
  p.u32(0x06054b50);
  p.u16(0);
  p.u16(0);
  p.u16(zip64 ? 0xFFFF : anzahl);
  p.u16(zip64 ? 0xFFFF : anzahl);
  p.u32(zip64 ? kVoll32 : vzGroesse);
  p.u32(zip64 ? kVoll32 : vzOffset);
  p.u16(optionen_.kommentar.size());
  p.text(optionen_.kommentar);
  return schreiben(p.b);
}

}  // namespace vl
