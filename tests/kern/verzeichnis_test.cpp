// Inhaltsverzeichnis: Hauptwege, jede Meldung mit ihrem Auslöser, Reihenfolge der
// Prüfungen, ZIP64, Namen und das verzögerte Lesen der lokalen Köpfe.
#include "verzeichnis.hpp"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <functional>
#include <limits>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <tuple>
#include <utility>
#include <vector>

#include "datei_quelle.hpp"
#include "speicher_quelle.hpp"
#include "temp_ordner.hpp"
#include "zip_bau.hpp"

namespace {

using namespace vltest;
using vl::Ergebnis;
using vl::Kopfmodus;
using vl::Verzeichnis;
namespace m = vl::meldung;

constexpr std::uint64_t kMiB = 1048576;
// The largest 64-bit offset. Cases subtract a little from it so that a later addition wraps:
// kU64Max - 10 plus a 30-byte header gives 19, which would look like a valid position if the sum
// were compared with the file size without an overflow check.
constexpr std::uint64_t kU64Max = std::numeric_limits<std::uint64_t>::max();

// The three names are chosen so that file order and byte order differ: "man" < "med" < "pro", so
// the map yields A, C, B. Tests that expect a particular first message under beiBedarf depend on
// this.
const std::string kA = "manifest.json";
const std::string kB = "project.json";
const std::string kC = "media/bild.jpg";

// Repeatable test bytes. 131 is odd, so i * 131 alone would repeat every 256 bytes; the i >> 7
// term adds 2 per 256 bytes, so a read shifted by 256 is noticed as well. With saat 3 the bytes
// start 51, 182. Neighbours differ by 131 or 132 modulo 256, and the 251 from 'P' to 'K' does not
// occur, so no ZIP signature can arise inside.
std::string muster(std::size_t n, unsigned saat) {
  std::string s(n, '\0');
  for (std::size_t i = 0; i < n; ++i)
    s[i] = static_cast<char>((i * 131 + saat * 17 + (i >> 7)) & 0xFF);
  return s;
}

const std::string kDatenA = R"({"format":1,"eintraege":3})";
const std::string kDatenB = R"({"projekt":"Haltung 12-14"})";
const std::string kDatenC = muster(300, 3);

// Drei Einträge in der Reihenfolge A, B, C; im Verzeichnis nach Namen: A, C, B.
ZipBau grundBau(bool zip64 = false) {
  // The order of the eintrag calls fixes the indices used throughout: kopf[i], daten[i] and
  // satz[i] stand for A, B, C with i = 0, 1, 2, not for the sorted order of the map.
  ZipBau bau;
  for (auto [name, daten] :
       {std::pair{kA, kDatenA}, std::pair{kB, kDatenB}, std::pair{kC, kDatenC}}) {
    ZipTeil t;
    t.name = name;
    t.daten = bytes(daten);
    t.zip64 = zip64;
    bau.eintrag(std::move(t));
  }
  // Comes after all entries, because the ZIP64 end record and its locator lie behind the central
  // directory and describe it.
  if (zip64) bau.zip64Ende();
  return bau;
}
ZipDatei grund(bool zip64 = false) { return grundBau(zip64).bauen(); }

// Opens from memory under a fixed display name. Passing groesse makes the caller's file size
// disagree with the real number of bytes; when left out, the true size is used.
Ergebnis<std::shared_ptr<Verzeichnis>> oeffnen(const Bytes& b, Kopfmodus modus,
                                               std::optional<std::uint64_t> groesse = {}) {
  return vl::verzeichnisLesen(std::make_shared<vl::SpeicherQuelle>(b), groesse.value_or(b.size()),
                              "probe.vl3d", modus);
}

// Names in the iteration order of the map, so comparing the result checks the sorting as well as
// the set of names.
std::vector<std::string> namen(const Verzeichnis& v) {
  std::vector<std::string> n;
  for (const auto& [name, e] : v.eintraege) n.push_back(name);
  return n;
}

// Bytes eines Eintrags über seinen Datenoffset.
std::string inhalt(const Verzeichnis& v, const vl::Eintrag& e) {
  // Errors come back as text in angle brackets. A comparison with the expected content then fails
  // and shows the message, and no empty result is dereferenced.
  auto o = vl::datenOffset(v, e);
  if (!o) return "<" + o.error() + ">";
  auto b = v.quelle->lesen(*o, e.groesse);
  if (!b) return "<" + b.error() + ">";
  return std::string(b->begin(), b->end());
}

// Quelle, die jeden Zugriff festhält und deren Bytes sich ändern lassen.
class ProtokollQuelle final : public vl::Quelle {
 public:
  // Takes its own copy of the bytes, so setzeByte damages or repairs the source without touching
  // the ZipDatei whose offsets the test still uses.
  explicit ProtokollQuelle(Bytes b) : daten_(std::move(b)) {}
  Ergebnis<Bytes> lesen(std::uint64_t o, std::uint64_t l) const override {
    // The lock covers log and bytes together: BeiBedarfVieleThreadsEinWert reads from eight
    // threads, and setzeByte may change the data between reads. The members are mutable because
    // lesen is const.
    std::lock_guard sperre(m_);
    // Logged before any check, so empty and failing reads count too. The tests compare exact
    // numbers of accesses and rely on this.
    zugriffe_.emplace_back(o, l);
    if (l == 0) return Bytes{};
    // Two comparisons in place of o + l > size, because that sum can wrap. The first one
    // guarantees that the subtraction in the second does not go below zero.
    if (o > daten_.size() || l > daten_.size() - o) return vl::fehler(m::kLeseAbgeschnitten);
    return Bytes(daten_.begin() + static_cast<std::ptrdiff_t>(o),
                 daten_.begin() + static_cast<std::ptrdiff_t>(o + l));
  }
  // Changes a value in place and leaves the length alone. at() throws for a position outside the
  // data, so a wrong offset in a test shows up at once.
  void setzeByte(std::uint64_t at, std::uint8_t wert) {
    std::lock_guard sperre(m_);
    daten_.at(at) = wert;
  }
  // Returns a copy taken under the lock. A test can keep it as a snapshot and compare it with the
  // log after further reads.
  std::vector<std::pair<std::uint64_t, std::uint64_t>> zugriffe() const {
    std::lock_guard sperre(m_);
    return zugriffe_;
  }
  std::uint64_t groesse() const { return daten_.size(); }

 private:
  mutable std::mutex m_;
  mutable std::vector<std::pair<std::uint64_t, std::uint64_t>> zugriffe_;
  Bytes daten_;
};

// ---------------------------------------------------------------------------
// Jede Meldung und die Reihenfolge der Prüfungen
// ---------------------------------------------------------------------------

struct Probe {
  // Describes one input for ausgang. Either bytes or pfad supplies the data; a non-empty pfad
  // takes precedence and bytes is then ignored.
  Bytes bytes;
  std::optional<std::uint64_t> groesse;  // vom Aufrufer genannte Dateigröße, sonst die echte
  std::string pfad = "";                 // gesetzt: lokale Datei statt `bytes` im Speicher
};

// Both branches end in verzeichnisLesen with the same display name, so a difference in the outcome
// comes from the source or the stated size. Errors while opening or measuring the local file are
// passed on unchanged and can be compared like the others.
Ergebnis<std::shared_ptr<Verzeichnis>> oeffnen(const Probe& p, Kopfmodus modus) {
  if (p.pfad.empty()) return oeffnen(p.bytes, modus, p.groesse);
  // Wie beim Öffnen einer lokalen Datei, nur mit wählbarem Modus und wählbarer Größe.
  auto quelle = vl::DateiQuelle::oeffnen(p.pfad);
  if (!quelle) return vl::fehler(quelle.error());
  auto groesse = (*quelle)->groesse();
  if (!groesse) return vl::fehler(groesse.error());
  // A stated size replaces the measured one. That is how a file that has become shorter since it
  // was measured is reproduced without changing it during the test.
  return vl::verzeichnisLesen(*quelle, p.groesse.value_or(*groesse), "probe.vl3d", modus);
}

// Ausgang eines Öffnens als Text: die Meldung, oder "" wenn alles gelingt. Im
// Modus beiBedarf zählt auch die erste Meldung eines Datenoffsets (nach Namen).
std::string ausgang(const Probe& p, Kopfmodus modus) {
  // Under sofort the errors of local headers already appear here; under beiBedarf they appear in
  // the loop below. Both are reduced to one string, so a table row can state both outcomes side by
  // side.
  auto v = oeffnen(p, modus);
  if (!v) return v.error();
  for (const auto& [name, e] : (*v)->eintraege) {
    // 0 means "not yet known". It cannot be a real data offset, because at least the 30 bytes of
    // the local header precede the data. After opening with sofort, each entry must therefore have
    // a value other than 0, and a gap is reported as a text of its own.
    if (modus == Kopfmodus::sofort && e.bekannterDatenOffset() == 0)
      return "<Zelle leer: " + name + ">";
    // Stops at the first failure in name order. With A, C, B a damaged C is reported before a
    // damaged B, even though B comes earlier in the file.
    auto o = vl::datenOffset(**v, e);
    if (!o) return o.error();
  }
  return "";
}

// Returns a builder that assembles the archive afresh on each call and then applies the change, so
// damage from one case cannot reach another. Both arguments are captured by value because the
// caller's temporaries are gone when the table is evaluated.
template <class F>
std::function<Probe()> geaendert(ZipBau bau, F aendern) {
  return [bau, aendern] {
    auto z = bau.bauen();
    aendern(z);
    // The size stays empty, so the length after the change applies. Cases that append zeros with
    // resize need this.
    return Probe{z.bytes, {}};
  };
}
std::function<Probe()> roh(Bytes b) {
  return [b] { return Probe{b, {}}; };
}

// One row of the table. The two expected texts differ where several things are wrong: sofort
// finishes each record including its local header before the next, while beiBedarf checks the
// whole directory first and then the headers in name order.
struct MeldungsFall {
  const char* was;
  std::function<Probe()> bau;
  std::string sofort;     // erwarteter Ausgang für lokale Dateien
  std::string beiBedarf;  // erwarteter Ausgang für entfernte Quellen
};

TEST(Verzeichnis, JedeMeldungMitAusloeser) {
  const std::string kein = m::kKeinVerzeichnis, z64 = m::kZip64Beschaedigt, ab = m::kAbgeschnitten,
                    vb = m::kVerzeichnisBeschaedigt, kompr = m::kKompression,
                    eb = m::kEintragBeschaedigt, ue = m::kUeberDateiende,
                    lese = m::kLeseAbgeschnitten, viele = m::kZuVieleEintraege;
  // The fixed part of an end record is 22 bytes. With 21 bytes the signature is present but the
  // record is incomplete, so it must not be accepted; one byte more gives leerEnde, a valid
  // archive without entries.
  Bytes endsig21 = bytes("PK\x05\x06");
  endsig21.resize(21, 0);
  Bytes leerEnde = bytes("PK\x05\x06");
  leerEnde.resize(22, 0);
  // 42 bytes in total with the signature at position 21. The file is long enough for an end
  // record, but only 21 bytes remain from the signature on, so the search must not consider this
  // position.
  Bytes spaeteSig(21, 0);
  an(spaeteSig, endsig21);  // Signatur beginnt 21 Bytes vor dem Ende
  // Lokale Dateien für die Meldungen der Quelle.
  TempOrdner ordner;
  const std::string lokal = (ordner / "grund.vl3d").string();
  {
    // The stream is a temporary that is destroyed at the end of the statement. This flushes and
    // closes the file before the first case reads it.
    const auto z = grund();
    std::ofstream(lokal, std::ios::binary)
        .write(reinterpret_cast<const char*>(z.bytes.data()),
               static_cast<std::streamsize>(z.bytes.size()));
  }
  const std::string fehlt = (ordner / "fehlt.vl3d").string();
  const std::string nichtOeffnen = "Datei kann nicht geöffnet werden: ";
  // On Linux, reading /proc/self/mem at offset 0 fails with EIO because nothing is mapped there.
  // This gives a real read error on a file that opens normally.
  const std::string lesefehler = std::string("Lesefehler: ") + std::strerror(EIO);

  // Entries 0 and 2 share the name kA. Damaging kopf[0] or kopf[2] separately shows whether the
  // replaced record or the one in force is checked.
  ZipBau doppelt = ZipBau().eintrag(kA, "erst").eintrag(kB, "{}").eintrag(kA, "danach");
  ZipBau utf8Kompr;
  {
    ZipTeil t;
    t.name = "bild\xFF.jpg";
    t.daten = bytes("xyz");
    // The compression message contains the name. Together with the byte 0xFF the case checks that
    // the name is already converted to valid UTF-8 when it enters the message.
    t.methode = 8;
    utf8Kompr.eintrag(t);
  }

  // Most rows damage one spot of an otherwise valid archive, often in pairs just inside and just
  // outside a limit. With 65,556 appended zeros the 22-byte end record starts 65,578 bytes before
  // the end and is still found; with 65,557 it no longer is. The later rows damage two spots, so
  // the message shows which check runs first.
  const MeldungsFall faelle[] = {
      // Dateigröße und Suche nach dem Endsatz
      {"0 Bytes", roh({}), kein, kein},
      {"21 Bytes, Endsignatur am Anfang", roh(endsig21), kein, kein},
      {"22 Bytes, leerer Endsatz", roh(leerEnde), "", ""},
      {"Endsignatur erst 21 Bytes vor dem Ende", roh(spaeteSig), kein, kein},
      {"Endsignatur zerstört",
       geaendert(grundBau(), [](ZipDatei& z) { z.bytes[z.ende + 3] = 0x07; }), kein, kein},
      {"Endsatz 65.579 Bytes vor dem Ende",
       geaendert(grundBau(), [](ZipDatei& z) { z.bytes.resize(z.bytes.size() + 65557, 0); }), kein,
       kein},
      {"Endsatz genau am Anfang des Suchfensters",
       geaendert(grundBau(), [](ZipDatei& z) { z.bytes.resize(z.bytes.size() + 65556, 0); }), "",
       ""},
      // ZIP64-Locator und -Endsatz
      {"Locator zeigt auf Satz ohne ZIP64-Signatur",
       geaendert(grundBau(true), [](ZipDatei& z) { z.bytes[z.zip64Ende + 2] = 0x05; }), z64, z64},
      {"Locator zeigt auf den ersten lokalen Kopf",
       geaendert(grundBau(true),
                 [](ZipDatei& z) { setze64(z.bytes, z.locator + feld::kLocatorSatz, 0); }),
       z64, z64},
      {"Locator zeigt hinter das Dateiende",
       geaendert(
           grundBau(true),
           [](ZipDatei& z) { setze64(z.bytes, z.locator + feld::kLocatorSatz, z.groesse()); }),
       lese, lese},
      // Lage und Größe des Verzeichnisses
      {"Verzeichnis reicht ein Byte über das Dateiende",
       geaendert(grundBau(),
                 [](ZipDatei& z) {
                   // The space from the directory's start to the end of the file, plus one. Offset
                   // and size then add up to z.groesse() + 1, the smallest value that must be
                   // refused.
                   setze32(z.bytes, z.ende + feld::kEndeVzGroesse,
                           static_cast<std::uint32_t>(z.groesse() - z.vzOffset + 1));
                 }),
       ab, ab},
      {"Verzeichnis endet genau am Dateiende (Rest nach dem letzten Satz zählt nicht)",
       geaendert(grundBau(),
                 [](ZipDatei& z) {
                   // One byte less than the refused case: the sum equals the file size. The range
                   // now includes the end record, but reading stops after the three records
                   // counted, so the surplus does no harm.
                   setze32(z.bytes, z.ende + feld::kEndeVzGroesse,
                           static_cast<std::uint32_t>(z.groesse() - z.vzOffset));
                 }),
       "", ""},
      {"Verzeichnisoffset hinter dem Dateiende",
       geaendert(grundBau(),
                 [](ZipDatei& z) {
                   // Only the offset changes and the old size stays, so the directory begins at
                   // the end of the file and its whole length lies behind it.
                   setze32(z.bytes, z.ende + feld::kEndeVzOffset,
                           static_cast<std::uint32_t>(z.groesse()));
                 }),
       ab, ab},
      {"ZIP64: Verzeichnis 256 MiB + 1",
       geaendert(grundBau(true),
                 [](ZipDatei& z) {
                   // In this small file such a size also runs past the end.
                   // Verzeichnisgrenze256MiB separates the two reasons with a source that is
                   // really that large.
                   setze64(z.bytes, z.zip64Ende + feld::kZ64VzGroesse, 256 * kMiB + 1);
                 }),
       ab, ab},
      {"ZIP64: Offset + Größe laufen über",
       geaendert(
           grundBau(true),
           [](ZipDatei& z) { setze64(z.bytes, z.zip64Ende + feld::kZ64VzOffset, kU64Max - 10); }),
       ab, ab},
      // Zahl der Einträge: mehr als eine Million hat kein echtes Projekt.
      {"ZIP64: 1.000.001 Einträge genannt",
       geaendert(grundBau(true),
                 [](ZipDatei& z) { setze64(z.bytes, z.zip64Ende + feld::kZ64Anzahl, 1000001); }),
       viele, viele},
      {"ZIP64: 2^64 - 1 Einträge genannt",
       geaendert(grundBau(true),
                 [](ZipDatei& z) { setze64(z.bytes, z.zip64Ende + feld::kZ64Anzahl, kU64Max); }),
       viele, viele},
      {"ZIP64: genau 1.000.000 genannt, das Verzeichnis hat drei Sätze",
       geaendert(grundBau(true),
                 [](ZipDatei& z) { setze64(z.bytes, z.zip64Ende + feld::kZ64Anzahl, 1000000); }),
       vb, vb},
      // Grenzen und Signaturen der Sätze
      {"Zentralsignatur des ersten Satzes falsch",
       geaendert(grundBau(), [](ZipDatei& z) { z.bytes[z.satz[0] + 1] = 'Q'; }), vb, vb},
      {"Anzahl um eins zu groß",
       geaendert(grundBau(), [](ZipDatei& z) { setze16(z.bytes, z.ende + feld::kEndeAnzahl, 4); }),
       vb, vb},
      {"Verzeichnisgröße 0 bei einem Eintrag",
       geaendert(grundBau(),
                 [](ZipDatei& z) { setze32(z.bytes, z.ende + feld::kEndeVzGroesse, 0); }),
       vb, vb},
      {"Kommentar des letzten Satzes reicht über das Verzeichnis",
       geaendert(grundBau(),
                 [](ZipDatei& z) { setze16(z.bytes, z.satz[2] + feld::kKommentarLaenge, 1); }),
       vb, vb},
      // Kompressionsmethode
      {"Methode 8 im letzten Satz",
       geaendert(grundBau(), [](ZipDatei& z) { setze16(z.bytes, z.satz[2] + feld::kMethode, 8); }),
       kompr + kC, kompr + kC},
      {"Methode 0x0100 im ersten Satz",
       geaendert(grundBau(),
                 [](ZipDatei& z) { setze16(z.bytes, z.satz[0] + feld::kMethode, 0x0100); }),
       kompr + kA, kompr + kA},
      {"komprimierter Eintrag mit ungültigem UTF-8 im Namen",
       geaendert(utf8Kompr, [](ZipDatei&) {}), kompr + "bild\xEF\xBF\xBD.jpg",
       kompr + "bild\xEF\xBF\xBD.jpg"},
      // Kopfoffset
      {"Kopfoffset + 30 ein Byte hinter dem Dateiende",
       geaendert(grundBau(),
                 [](ZipDatei& z) {
                   // The header needs 30 bytes: z.groesse() - 29 + 30 is one more than the file
                   // size, so the range check refuses it without reading a header.
                   setze32(z.bytes, z.satz[1] + feld::kKopfOffset,
                           static_cast<std::uint32_t>(z.groesse() - 29));
                 }),
       eb + kB, eb + kB},
      {"Kopfoffset + 30 genau am Dateiende (dort keine Kopfsignatur)",
       geaendert(grundBau(),
                 [](ZipDatei& z) {
                   // Here the 30 bytes just fit, so the range check passes. They are the 22 bytes
                   // of the end record and the 8 before it, and the missing signature leads to the
                   // same message by another route.
                   setze32(z.bytes, z.satz[1] + feld::kKopfOffset,
                           static_cast<std::uint32_t>(z.groesse() - 30));
                 }),
       eb + kB, eb + kB},
      {"ZIP64: Kopfoffset + 30 läuft über",
       geaendert(grundBau(true),
                 [](ZipDatei& z) {
                   // Position of the header offset in the first central record: 46 fixed bytes,
                   // the name, 4 bytes of block header, then two 8-byte sizes. The written value
                   // plus 30 wraps to 19, so an unchecked sum would pass as inside the file.
                   setze64(z.bytes, z.satz[0] + 46 + kA.size() + 4 + 16, kU64Max - 10);
                 }),
       eb + kA, eb + kA},
      // lokaler Kopf und Datenende
      {"lokale Signatur falsch",
       geaendert(grundBau(), [](ZipDatei& z) { z.bytes[z.kopf[2]] = 'p'; }), eb + kC, eb + kC},
      {"Größe reicht ein Byte über das Dateiende",
       geaendert(grundBau(),
                 [](ZipDatei& z) {
                   // From the data's start to the file end, plus one byte. The directory record
                   // itself is intact, so the fault shows only once the local header has given the
                   // data offset.
                   setze32(z.bytes, z.satz[2] + feld::kGroesse,
                           static_cast<std::uint32_t>(z.groesse() - z.daten[2] + 1));
                 }),
       ue + kC, ue + kC},
      {"Größe endet genau am Dateiende",
       geaendert(grundBau(),
                 [](ZipDatei& z) {
                   // Allowed although the range now covers the directory and end record too. The
                   // check is against the end of the file, not against the start of the directory.
                   setze32(z.bytes, z.satz[2] + feld::kGroesse,
                           static_cast<std::uint32_t>(z.groesse() - z.daten[2]));
                 }),
       "", ""},
      {"lokale Extralänge schiebt die Daten über das Dateiende",
       geaendert(
           grundBau(),
           [](ZipDatei& z) { setze16(z.bytes, z.kopf[2] + feld::kLokalExtraLaenge, 0xFFFF); }),
       ue + kC, ue + kC},
      {"ZIP64: Datenoffset + Größe läuft über",
       geaendert(
           grundBau(true),
           [](ZipDatei& z) { setze64(z.bytes, z.satz[1] + 46 + kB.size() + 4, kU64Max - 40); }),
       ue + kB, ue + kB},
      {"Quelle kürzer als die genannte Dateigröße",
       [] {
         // The stated size is one byte more than the source holds. The very first read, the search
         // window at the end, already goes too far, so the source's message appears in both modes.
         auto z = grund();
         return Probe{z.bytes, z.groesse() + 1};
       },
       lese, lese},
      // Meldungen der lokalen Quelle
      {"lokale Datei fehlt",
       [fehlt] {
         return Probe{{}, {}, fehlt};
       },
       nichtOeffnen + std::strerror(ENOENT), nichtOeffnen + std::strerror(ENOENT)},
      {"lokaler Pfad ist ein Ordner",
       [&ordner] {
         return Probe{{}, {}, ordner.pfad().string()};
       },
       nichtOeffnen + std::strerror(EISDIR), nichtOeffnen + std::strerror(EISDIR)},
      {"lokale Datei kürzer als beim Öffnen bestimmt",
       [lokal] {
         // The window is computed from the stated size and reaches 100 bytes past the real end.
         // The short read has to become an error and must not be filled up or ignored.
         return Probe{{}, grund().groesse() + 100, lokal};
       },
       lese, lese},
      {"Lesefehler der lokalen Datei (/proc/self/mem ab Offset 0)",
       [] { return Probe{{}, 4096, "/proc/self/mem"}; }, lesefehler, lesefehler},
      {"lokale Datei unverändert", [lokal] { return Probe{{}, {}, lokal}; }, "", ""},
      // Reihenfolge: lokale Dateien prüfen jeden Satz ganz, bevor der nächste drankommt.
      {"Satz 1 lokaler Kopf kaputt, Satz 2 komprimiert",
       geaendert(grundBau(),
                 [](ZipDatei& z) {
                   // sofort fails on the header of record 1 and does not reach record 2. beiBedarf
                   // has not looked at the header yet and meets the compression method of record 2
                   // first.
                   z.bytes[z.kopf[0]] = 0;
                   setze16(z.bytes, z.satz[1] + feld::kMethode, 8);
                 }),
       eb + kA, kompr + kB},
      {"Satz 1 komprimiert, Satz 2 lokaler Kopf kaputt",
       geaendert(grundBau(),
                 [](ZipDatei& z) {
                   // The counterpart with the faults swapped: the method is checked in the
                   // directory record before its local header, so both modes stop at record 1.
                   setze16(z.bytes, z.satz[0] + feld::kMethode, 8);
                   z.bytes[z.kopf[1]] = 0;
                 }),
       kompr + kA, kompr + kA},
      {"Satz 1 lokaler Kopf kaputt, Satz 2 Zentralsignatur falsch",
       geaendert(grundBau(),
                 [](ZipDatei& z) {
                   // For beiBedarf a broken central signature stops the opening itself, before any
                   // local header is read. For sofort the header of record 1 comes first.
                   z.bytes[z.kopf[0]] = 0;
                   z.bytes[z.satz[1]] = 0;
                 }),
       eb + kA, vb},
      {"Satz 2 Daten über Dateiende, Satz 3 Kopfoffset hinter Dateiende",
       geaendert(grundBau(),
                 [](ZipDatei& z) {
                   // The size of record 2 can be judged only with its data offset, which beiBedarf
                   // does not know while opening. The header offset of record 3 is in the
                   // directory, so there it is reported first.
                   setze32(z.bytes, z.satz[1] + feld::kGroesse, 0x7FFFFFFF);
                   setze32(z.bytes, z.satz[2] + feld::kKopfOffset, 0x7FFFFFFF);
                 }),
       ue + kB, eb + kC},
      {"Satz 2 komprimiert und Kopfoffset hinter Dateiende: Methode zuerst",
       geaendert(grundBau(),
                 [](ZipDatei& z) {
                   // Two faults in the same record. Both modes must name the method, which fixes
                   // the order of the checks within one record.
                   setze16(z.bytes, z.satz[1] + feld::kMethode, 8);
                   setze32(z.bytes, z.satz[1] + feld::kKopfOffset, 0x7FFFFFFF);
                 }),
       kompr + kB, kompr + kB},
      {"Satz 2 Daten über Dateiende, Satz 3 lokaler Kopf kaputt",
       geaendert(grundBau(),
                 [](ZipDatei& z) {
                   // Both faults need the local headers, so opening with beiBedarf succeeds. The
                   // offsets are then fetched in name order, where C comes before B, hence the
                   // message for record 3 while sofort reports record 2.
                   setze32(z.bytes, z.satz[1] + feld::kGroesse, 0x7FFFFFFF);
                   z.bytes[z.kopf[2] + 3] = 0;
                 }),
       ue + kB, eb + kC},
      {"ZIP64-Satz kaputt und Verzeichnis hinter dem Ende: ZIP64 zuerst",
       geaendert(grundBau(true),
                 [](ZipDatei& z) {
                   // The damaged ZIP64 signature is noticed as soon as the record is read, before
                   // any position of the directory is examined.
                   z.bytes[z.zip64Ende] = 0;
                   setze32(z.bytes, z.ende + feld::kEndeVzOffset, 0x7FFFFFFF);
                 }),
       z64, z64},
      // Doppelte Namen: jeder Satz wird geprüft, der spätere gilt.
      {"doppelter Name, früherer lokaler Kopf kaputt",
       geaendert(doppelt, [](ZipDatei& z) { z.bytes[z.kopf[0]] = 0; }), eb + kA, ""},
      {"doppelter Name, späterer lokaler Kopf kaputt",
       geaendert(doppelt, [](ZipDatei& z) { z.bytes[z.kopf[2]] = 0; }), eb + kA, eb + kA},
  };
  for (const auto& f : faelle) {
    SCOPED_TRACE(f.was);
    // Built once and used for both modes, so the two outcomes refer to exactly the same bytes.
    const Probe p = f.bau();
    EXPECT_EQ(ausgang(p, Kopfmodus::sofort), f.sofort);
    EXPECT_EQ(ausgang(p, Kopfmodus::beiBedarf), f.beiBedarf);
  }
}

// ---------------------------------------------------------------------------
// Hauptweg
// ---------------------------------------------------------------------------

TEST(Verzeichnis, GrundfallBeideModi) {
  // Runs through all four combinations. Contents and offsets must not depend on ZIP64 or mode; the
  // one permitted difference is whether the data offset is known right after opening.
  for (bool zip64 : {false, true}) {
    for (auto modus : {Kopfmodus::sofort, Kopfmodus::beiBedarf}) {
      SCOPED_TRACE(std::string(zip64 ? "ZIP64, " : "") +
                   (modus == Kopfmodus::sofort ? "sofort" : "beiBedarf"));
      const auto z = grund(zip64);
      auto quelle = std::make_shared<vl::SpeicherQuelle>(z.bytes);
      auto v = vl::verzeichnisLesen(quelle, z.groesse(), "Haltung 12.vl3d", modus);
      ASSERT_TRUE(v) << v.error();
      EXPECT_EQ((*v)->name, "Haltung 12.vl3d");
      EXPECT_EQ((*v)->dateiGroesse, z.groesse());
      // Compares the pointers: the directory keeps the very source it was given, so later reads go
      // to the same object.
      EXPECT_EQ((*v)->quelle.get(), quelle.get());
      EXPECT_EQ(namen(**v), (std::vector<std::string>{kA, kC, kB}));
      // The number is the position in the file and selects kopf[i] and daten[i]. It differs from
      // the position in the map, where C comes before B.
      const std::tuple<std::string, std::size_t, std::string> erwartet[] = {
          {kA, 0, kDatenA}, {kB, 1, kDatenB}, {kC, 2, kDatenC}};
      for (const auto& [name, i, daten] : erwartet) {
        SCOPED_TRACE(name);
        const vl::Eintrag* e = (*v)->suche(name);
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(e->name, name);
        EXPECT_EQ(e->kopfOffset, z.kopf[i]);
        EXPECT_EQ(e->groesse, daten.size());
        // Must stand before the call to datenOffset, which fills the value. Afterwards the two
        // modes could no longer be told apart.
        EXPECT_EQ(e->bekannterDatenOffset(), modus == Kopfmodus::sofort ? z.daten[i] : 0u);
        EXPECT_EQ(vl::datenOffset(**v, *e), z.daten[i]);
        EXPECT_EQ(e->bekannterDatenOffset(), z.daten[i]);
        EXPECT_EQ(inhalt(**v, *e), daten);
      }
      // Namen werden genau verglichen: Groß-/Kleinschreibung, keine Pfadnormalisierung.
      for (const char* fehlt : {"Manifest.json", "./manifest.json", "/manifest.json", "media",
                                "media/", "media//bild.jpg"})
        EXPECT_EQ((*v)->suche(fehlt), nullptr) << fehlt;
    }
  }
}

// An input that has to open in both modes, with the names expected in map order. The names show
// which end record and how many directory records were used.
struct ErfolgsFall {
  const char* was;
  std::function<Probe()> bau;
  std::vector<std::string> namen;
};

TEST(Verzeichnis, EndsatzSucheUndEintragszahl) {
  // Supplies real record positions for the second end record. They remain valid in the later
  // archive, because an archive comment lies behind the directory and shifts nothing before it.
  const ZipDatei g = grund();
  // Ein zweiter, vollständiger Endsatz am Ende des Kommentars, der nur auf Satz 2 zeigt.
  std::string zweiterEnde = "PK\x05\x06";
  {
    // The 18 bytes after the signature, so positions here are 4 less than in the complete end
    // record: entry counts at 4 and 6, directory size at 8, offset at 12. The comment length stays
    // 0.
    Bytes e(18, 0);
    setze16(e, 4, 1);
    setze16(e, 6, 1);
    // The distance between two records is the exact length of record 2. If this end record is
    // used, project.json is therefore the sole name that appears.
    setze32(e, 8, static_cast<std::uint32_t>(g.satz[2] - g.satz[1]));
    setze32(e, 12, static_cast<std::uint32_t>(g.satz[1]));
    zweiterEnde += std::string(e.begin(), e.end());
  }
  // Ein falscher Endsatz in den Daten eines Eintrags, vor dem echten.
  std::string falscherEnde = "Daten PK\x05\x06";
  // Fills the signature up to a full 22 bytes. A forward search would accept this position and
  // take its nonsense values; a search from the end meets the real record first.
  falscherEnde += std::string(18, '\x7F');
  // Vorlauf aus Locator-Signaturen: wer bei i < 20 nach einem Locator sucht, liest vor dem Fenster.
  Bytes vorlauf19;
  // Five signatures make 20 bytes, cut to 19. A locator occupies the 20 bytes before the end
  // record, so with the end record at 19 it would have to begin at -1. Such an access has to be
  // prevented before the comparison.
  for (int i = 0; i < 5; ++i) an(vorlauf19, std::string_view("PK\x06\x07", 4));
  vorlauf19.resize(19);
  Bytes leererEndsatz = bytes("PK\x05\x06");
  leererEndsatz.resize(22, 0);
  an(vorlauf19, leererEndsatz);

  const ErfolgsFall faelle[] = {
      {"keine Einträge",
       [] {
         return Probe{ZipBau().bauen().bytes, {}};
       },
       {}},
      {"keine Einträge, mit Kommentar",
       [] {
         return Probe{ZipBau().kommentar("nur Kommentar").bauen().bytes, {}};
       },
       {}},
      {"Archivkommentar mit 65.535 Bytes",
       [] {
         // The longest comment that the 16-bit length field can state. The pattern contains no 'P'
         // followed by 'K', so the real end record remains the only candidate behind the data.
         return Probe{grundBau().kommentar(muster(65535, 9)).bauen().bytes, {}};
       },
       {kA, kC, kB}},
      {"Kommentar endet mit zweitem Endsatz: der dem Ende nähere gilt",
       [zweiterEnde] {
         return Probe{grundBau().kommentar(zweiterEnde).bauen().bytes, {}};
       },
       {kB}},
      {"falscher Endsatz in Eintragsdaten: der echte liegt näher am Ende",
       [falscherEnde] {
         return Probe{grundBau().eintrag("falle.bin", falscherEnde).bauen().bytes, {}};
       },
       {"falle.bin", kA, kC, kB}},
      {"Endsignatur in den letzten 21 Bytes des Kommentars zählt nicht",
       [] {
         // The signature starts 6 bytes before the end of the file, too close for 22 bytes. The
         // search must pass over it and go on to the real end record.
         return Probe{grundBau().kommentar("xPK\x05\x06yz").bauen().bytes, {}};
       },
       {kA, kC, kB}},
      {"Endsatz nach 19 Bytes Vorlauf (kein Platz für einen Locator)",
       [vorlauf19] {
         return Probe{vorlauf19, {}};
       },
       {}},
      {"Anzahl kleiner als die Sätze: der Rest wird nicht gelesen",
       [] {
         auto z = grund();
         // The count decides how many records are read, not the directory's size. The third record
         // remains inside the stated range and is ignored without an error.
         setze16(z.bytes, z.ende + feld::kEndeAnzahl, 2);
         return Probe{z.bytes, {}};
       },
       {kA, kB}},
      {"Name mit Schrägstrich am Ende ist ein Eintrag",
       [] {
         return Probe{ZipBau().eintrag("fotos/", "").eintrag("fotos/1.jpg", "j").bauen().bytes, {}};
       },
       {"fotos/", "fotos/1.jpg"}},
      {"Namen nach Bytes geordnet",
       [] {
         // Added out of order on purpose. Bytes compare as unsigned, so \xC3 comes after the ASCII
         // letters, capitals come before small letters, and the empty name is valid and comes
         // first.
         return Probe{ZipBau()
                          .eintrag("\xC3\xA4", "")
                          .eintrag("b", "")
                          .eintrag("B", "")
                          .eintrag("a", "")
                          .eintrag("", "")
                          .bauen()
                          .bytes,
                      {}};
       },
       {"", "B", "a", "b", "\xC3\xA4"}},
  };
  for (const auto& f : faelle) {
    SCOPED_TRACE(f.was);
    const Probe p = f.bau();
    for (auto modus : {Kopfmodus::sofort, Kopfmodus::beiBedarf}) {
      auto v = oeffnen(p.bytes, modus);
      ASSERT_TRUE(v) << v.error();
      EXPECT_EQ(namen(**v), f.namen);
      // Opening alone would not check the local headers under beiBedarf. This call makes both
      // modes cover the same ground.
      for (const auto& [name, e] : (*v)->eintraege) EXPECT_TRUE(vl::datenOffset(**v, e)) << name;
    }
  }
}

TEST(Verzeichnis, Zip64Locator) {
  // Der ZIP64-Endsatz nennt andere Werte als der gewöhnliche Endsatz; welche
  // Einträge erscheinen, zeigt, welcher gilt.
  auto nurBundC = [](ZipDatei& z) {
    // Makes the ZIP64 record describe a directory that begins at the second record and ends where
    // the real one ends. If it applies, B and C appear; if the ordinary end record applies, all
    // three do.
    setze64(z.bytes, z.zip64Ende + feld::kZ64Anzahl, 2);
    setze64(z.bytes, z.zip64Ende + feld::kZ64VzOffset, z.satz[1]);
    setze64(z.bytes, z.zip64Ende + feld::kZ64VzGroesse, z.vzOffset + z.vzGroesse - z.satz[1]);
  };
  struct Fall {
    const char* was;
    std::function<void(ZipDatei&)> aendern;
    std::vector<std::string> namen;
  };
  const Fall faelle[] = {
      {"Endsatz mit 0xFFFF-Werten", [](ZipDatei&) {}, {kA, kC, kB}},
      {"Locator genau 20 Bytes vor dem Endsatz, Endsatz mit gewöhnlichen Werten",
       [&](ZipDatei& z) {
         // Replaces the placeholders in the ordinary end record with the true values. The archive
         // can then be read by either route, and the names reveal which one was taken.
         setze16(z.bytes, z.ende + feld::kEndeAnzahl, 3);
         setze32(z.bytes, z.ende + feld::kEndeVzGroesse, static_cast<std::uint32_t>(z.vzGroesse));
         setze32(z.bytes, z.ende + feld::kEndeVzOffset, static_cast<std::uint32_t>(z.vzOffset));
         nurBundC(z);
       },
       {kC, kB}},
      {"ein Byte zwischen Locator und Endsatz: Locator zählt nicht",
       [&](ZipDatei& z) {
         setze16(z.bytes, z.ende + feld::kEndeAnzahl, 3);
         setze32(z.bytes, z.ende + feld::kEndeVzGroesse, static_cast<std::uint32_t>(z.vzGroesse));
         setze32(z.bytes, z.ende + feld::kEndeVzOffset, static_cast<std::uint32_t>(z.vzOffset));
         nurBundC(z);
         // Has to come last. The calls above write at z.ende, which after the insertion no longer
         // points to the end record; everything before this position, including the locator and
         // ZIP64 record, stays put.
         z.bytes.insert(z.bytes.begin() + static_cast<std::ptrdiff_t>(z.ende), 0);
       },
       {kA, kC, kB}},
      {"Locator 19 Bytes vor dem Endsatz: Locator zählt nicht",
       [&](ZipDatei& z) {
         setze16(z.bytes, z.ende + feld::kEndeAnzahl, 3);
         setze32(z.bytes, z.ende + feld::kEndeVzGroesse, static_cast<std::uint32_t>(z.vzGroesse));
         setze32(z.bytes, z.ende + feld::kEndeVzOffset, static_cast<std::uint32_t>(z.vzOffset));
         nurBundC(z);
         // Removes the last byte of the locator. Its signature is now 19 bytes before the end
         // record, so a lookup exactly 20 bytes before finds something else.
         z.bytes.erase(z.bytes.begin() + static_cast<std::ptrdiff_t>(z.ende - 1));
       },
       {kA, kC, kB}},
  };
  for (const auto& f : faelle) {
    SCOPED_TRACE(f.was);
    auto z = grund(true);
    f.aendern(z);
    for (auto modus : {Kopfmodus::sofort, Kopfmodus::beiBedarf}) {
      auto v = oeffnen(z.bytes, modus);
      ASSERT_TRUE(v) << v.error();
      EXPECT_EQ(namen(**v), f.namen);
    }
  }
}

// ---------------------------------------------------------------------------
// Grenze von 256 MiB für das Zentralverzeichnis
// ---------------------------------------------------------------------------

// Quelle, deren Bytes bis auf wenige gesetzte Stücke Null sind; so entsteht eine
// Datei mit 256 MiB Verzeichnis, ohne sie vorher im Speicher anzulegen.
class LueckenQuelle final : public vl::Quelle {
 public:
  // Pieces are keyed by their start position. Source and pieces do not change after construction,
  // so lesen needs the lock just for the recorded maximum.
  LueckenQuelle(std::uint64_t groesse, std::map<std::uint64_t, Bytes> stuecke)
      : groesse_(groesse), stuecke_(std::move(stuecke)) {}
  Ergebnis<Bytes> lesen(std::uint64_t o, std::uint64_t l) const override {
    {
      std::lock_guard sperre(m_);
      // Noted before the bounds check, so a refused request counts as well. The test uses this to
      // prove that an oversized directory was not even requested.
      groessterZugriff_ = std::max(groessterZugriff_, l);
    }
    if (o > groesse_ || l > groesse_ - o) return vl::fehler(m::kLeseAbgeschnitten);
    Bytes aus(l, 0);
    for (const auto& [beginn, b] : stuecke_) {
      // The overlap of piece and request. A piece at 100 with 20 bytes and a read of 110 to 130
      // give 110 to 120, so aus[0] receives b[10]. Without an overlap von is not below bis and the
      // loop does nothing.
      const std::uint64_t von = std::max(beginn, o), bis = std::min(beginn + b.size(), o + l);
      for (std::uint64_t p = von; p < bis; ++p) aus[p - o] = b[p - beginn];
    }
    return aus;
  }
  std::uint64_t groessterZugriff() const {
    std::lock_guard sperre(m_);
    return groessterZugriff_;
  }

 private:
  std::uint64_t groesse_;
  std::map<std::uint64_t, Bytes> stuecke_;
  mutable std::mutex m_;
  mutable std::uint64_t groessterZugriff_ = 0;
};

TEST(Verzeichnis, Verzeichnisgrenze256MiB) {
  // Lokaler Teil und Satz aus einer echten kleinen Datei, das Verzeichnis mit
  // Nullen auf die gewünschte Größe aufgefüllt; der Endsatz nennt diese Größe.
  const auto z = ZipBau().eintrag("a.txt", "Inhalt").bauen();
  // The two sizes lie directly on either side of the limit. Both still fit the 32-bit field of the
  // end record, so no ZIP64 is needed here.
  struct Fall {
    std::uint64_t vzGroesse;
    bool angenommen;
  };
  for (const Fall f : {Fall{256 * kMiB, true}, Fall{256 * kMiB + 1, false}}) {
    SCOPED_TRACE(f.vzGroesse);
    // The small archive is cut into local part, directory record and end record. The first two
    // keep their positions and only the end record moves back, so the header offset in the record
    // remains right.
    Bytes lokal(z.bytes.begin(), z.bytes.begin() + static_cast<std::ptrdiff_t>(z.vzOffset));
    Bytes satz(z.bytes.begin() + static_cast<std::ptrdiff_t>(z.vzOffset),
               z.bytes.begin() + static_cast<std::ptrdiff_t>(z.ende));
    Bytes ende(z.bytes.begin() + static_cast<std::ptrdiff_t>(z.ende), z.bytes.end());
    // The slice begins with the end record's signature, so the field position is used without
    // adding z.ende. The offset field is left alone because the directory still starts at the same
    // place.
    setze32(ende, feld::kEndeVzGroesse, static_cast<std::uint32_t>(f.vzGroesse));
    const std::uint64_t endeOffset = z.vzOffset + f.vzGroesse;
    // The stated size matches the source exactly, so in the refused case the directory lies wholly
    // inside the file and the limit is the sole reason for the refusal.
    auto quelle = std::make_shared<LueckenQuelle>(
        endeOffset + ende.size(),
        std::map<std::uint64_t, Bytes>{{0, lokal}, {z.vzOffset, satz}, {endeOffset, ende}});
    auto v =
        vl::verzeichnisLesen(quelle, endeOffset + ende.size(), "gross.vl3d", Kopfmodus::sofort);
    if (f.angenommen) {
      ASSERT_TRUE(v) << v.error();
      EXPECT_EQ(namen(**v), std::vector<std::string>{"a.txt"});
      EXPECT_EQ((*v)->suche("a.txt")->bekannterDatenOffset(), z.daten[0]);
      EXPECT_EQ(inhalt(**v, *(*v)->suche("a.txt")), "Inhalt");
      // The directory is fetched in one read. The largest access is thus its full size of
      // 268,435,456 bytes, including the zeros after the single record.
      EXPECT_EQ(quelle->groessterZugriff(), f.vzGroesse);
    } else {
      ASSERT_FALSE(v);
      EXPECT_EQ(v.error(), m::kAbgeschnitten);
      // Abgelehnt wird vor dem Lesen: nur das Suchfenster wurde geholt.
      EXPECT_EQ(quelle->groessterZugriff(), 65578u);
    }
  }
}

// ---------------------------------------------------------------------------
// Namen, lokale Köpfe, doppelte Namen
// ---------------------------------------------------------------------------

TEST(Verzeichnis, UngueltigesUtf8WirdErsetzt) {
  const std::string ersatz = "\xEF\xBF\xBD";
  // Each row gives raw bytes and the name after reading. A cut-off but otherwise valid start
  // becomes one replacement (E2 82 before x), while bytes that cannot start or continue a
  // character are replaced singly: ED A0 80 gives three, C0 AF two, F4 90 80 80 four. Valid
  // characters of two or four bytes stay as they are.
  const std::pair<std::string, std::string> faelle[] = {
      {"schacht\xFF.jpg", "schacht" + ersatz + ".jpg"},
      {"\xC3\xA4nderung.txt", "\xC3\xA4nderung.txt"},
      {"ende\xC3", "ende" + ersatz},
      {"\xE2\x82x", ersatz + "x"},
      {"\xED\xA0\x80", ersatz + ersatz + ersatz},
      {"\xC0\xAF", ersatz + ersatz},
      {"\xF0\x9F\x93\xB7.jpg", "\xF0\x9F\x93\xB7.jpg"},
      {"\xF4\x90\x80\x80", ersatz + ersatz + ersatz + ersatz},
  };
  for (const auto& [roh, gelesen] : faelle) {
    SCOPED_TRACE(roh);
    const auto z = ZipBau().eintrag(roh, "Daten").bauen();
    auto v = oeffnen(z.bytes, Kopfmodus::sofort);
    ASSERT_TRUE(v) << v.error();
    EXPECT_EQ(namen(**v), std::vector<std::string>{gelesen});
    // The name is stored twice, as the map key and in the entry. Both must hold the converted
    // form.
    EXPECT_EQ((*v)->eintraege.begin()->second.name, gelesen);
    // Conversion changes the length: "schacht\xFF.jpg" has 12 bytes, the converted name 14. The
    // data is found because the offset uses the name length from the local header, not that of the
    // converted name.
    EXPECT_EQ(inhalt(**v, (*v)->eintraege.begin()->second), "Daten");
  }
}

TEST(Verzeichnis, DatenoffsetAusDemLokalenKopf) {
  // Local and central header carry separate lengths for name and extra field. Each row makes them
  // differ, so a data offset computed from the central values would miss.
  struct Fall {
    const char* was;
    Bytes lokalExtra, zentralExtra;
    std::uint64_t mehrName;  // so viele Bytes wird der lokale Name länger gemacht
  };
  const Fall faelle[] = {
      {"lokales Extrafeld länger", Bytes(12, 0x55), {}, 0},
      {"zentrales Extrafeld länger", {}, block(0x5455, Bytes(16, 1)), 0},
      {"beide verschieden", Bytes(5, 0x33), block(0x7875, Bytes(11, 2)), 0},
      {"lokaler Name länger als der zentrale", Bytes(2, 0x44), {}, 3},
  };
  for (const auto& f : faelle) {
    SCOPED_TRACE(f.was);
    ZipTeil t;
    t.name = "bild.jpg";
    t.daten = bytes(muster(40, 1));
    t.lokalExtra = f.lokalExtra;
    t.zentralExtra = f.zentralExtra;
    // The entry in front keeps the tested header away from position 0, so leaving out the header
    // offset in the sum would be noticed.
    auto z = ZipBau().eintrag("vorher.txt", "abc").eintrag(t).bauen();
    // Changes just the length field and inserts no bytes. The data offset must follow the stated
    // length even though the name really has 8 bytes.
    setze16(z.bytes, z.kopf[1] + feld::kLokalNameLaenge,
            static_cast<std::uint16_t>(8 + f.mehrName));
    // For the last row this is 30 + 8 + 3 + 2 = 43 bytes after the header. The central lengths
    // would give 30 + 8 = 38.
    const std::uint64_t erwartet = z.kopf[1] + 30 + 8 + f.mehrName + f.lokalExtra.size();
    for (auto modus : {Kopfmodus::sofort, Kopfmodus::beiBedarf}) {
      auto v = oeffnen(z.bytes, modus);
      ASSERT_TRUE(v) << v.error();
      const vl::Eintrag* e = (*v)->suche("bild.jpg");
      ASSERT_NE(e, nullptr);
      EXPECT_EQ(vl::datenOffset(**v, *e), erwartet);
      EXPECT_EQ(e->groesse, 40u);
    }
  }
}

TEST(Verzeichnis, DoppelteNamenDerSpaetereGilt) {
  struct Fall {
    const char* was;
    std::vector<std::pair<std::string, std::string>> teile;
    // The index refers to teile and, since the entries are built in that order, also to z.kopf and
    // z.daten. It says which of the equal names must win.
    std::map<std::string, std::pair<std::size_t, std::string>> erwartet;  // Name → (Teil, Inhalt)
  };
  const Fall faelle[] = {
      {"gleicher Name zweimal",
       {{"a", "eins"}, {"b", "B"}, {"a", "zwei und mehr"}},
       {{"a", {2, "zwei und mehr"}}, {"b", {1, "B"}}}},
      {"dreimal, der letzte ist kürzer",
       {{"x", "lang lang lang"}, {"x", "mittel"}, {"x", ""}},
       {{"x", {2, ""}}}},
      {"gleich erst nach dem Ersetzen ungültiger Bytes",
       {{"n\xFF", "erst"}, {"n\xFE", "dann"}},
       {{"n\xEF\xBF\xBD", {1, "dann"}}}},
  };
  for (const auto& f : faelle) {
    SCOPED_TRACE(f.was);
    ZipBau bau;
    for (const auto& [n, d] : f.teile) bau.eintrag(n, d);
    const auto z = bau.bauen();
    for (auto modus : {Kopfmodus::sofort, Kopfmodus::beiBedarf}) {
      auto v = oeffnen(z.bytes, modus);
      ASSERT_TRUE(v) << v.error();
      // Equal names leave one entry behind, so the count drops from three to two or from two to
      // one. A leftover earlier record would be caught here even if the lookup found the right
      // one.
      ASSERT_EQ((*v)->eintraege.size(), f.erwartet.size());
      for (const auto& [name, was] : f.erwartet) {
        const vl::Eintrag* e = (*v)->suche(name);
        ASSERT_NE(e, nullptr) << name;
        // The header offset identifies the winning record even where the contents might look
        // alike. Size and data offset must come from the same record and not be mixed with those
        // of an earlier one.
        EXPECT_EQ(e->kopfOffset, z.kopf[was.first]);
        EXPECT_EQ(e->groesse, was.second.size());
        EXPECT_EQ(vl::datenOffset(**v, *e), z.daten[was.first]);
        EXPECT_EQ(inhalt(**v, *e), was.second);
      }
    }
  }
}

// ---------------------------------------------------------------------------
// ZIP64-Zusatzfeld
// ---------------------------------------------------------------------------

TEST(Verzeichnis, Zip64Zusatzfeld) {
  // Ein Eintrag "e" mit 10 Bytes, lokaler Kopf bei 0. Gelesen wird im Modus
  // beiBedarf, damit auch Werte sichtbar werden, die nicht zur Datei passen.
  constexpr std::uint32_t V = kVoll32;
  // Writes a block with a freely chosen length field. roh(1, 24, werte64({7})) states 24 bytes but
  // carries 8, which is how blocks that contradict their content are made.
  auto roh = [](std::uint16_t id, std::uint16_t laenge, const Bytes& daten) {
    Bytes b;
    an16(b, id);
    an16(b, laenge);
    an(b, daten);
    return b;
  };
  auto verbunden = [](std::initializer_list<Bytes> teile) {
    Bytes b;
    for (const auto& t : teile) an(b, t);
    return b;
  };
  struct Fall {
    const char* was;
    // The 32-bit values of the central record: size, compressed size and header offset. V marks a
    // field as full, meaning that its real value is in the extra field.
    std::uint32_t g32, c32, k32;
    Bytes extra;
    std::uint64_t groesse, kopf;  // erwartet, wenn `meldung` leer ist
    std::string meldung = "";
  };
  // The block holds values only for full fields, in the order size, compressed size, header
  // offset. With V, 10, V the values 7 and 5 are size and offset; with 10, V, V the 99 belongs to
  // the compressed size and 5 is the offset. Across two blocks, fields already filled take nothing
  // more. A missing size stays at V, whereas a missing header offset makes the opening fail.
  const Fall faelle[] = {
      {"alle drei Felder voll", V, V, V, block(1, werte64({7, 8, 0})), 7, 0},
      {"nur Größe voll", V, 10, 0, block(1, werte64({7})), 7, 0},
      {"nur Kopfoffset voll: der erste Wert gehört ihm", 10, 10, V, block(1, werte64({5})), 10, 5},
      {"Größe und Kopfoffset voll", V, 10, V, block(1, werte64({7, 5})), 7, 5},
      {"komprimiert und Kopfoffset voll", 10, V, V, block(1, werte64({99, 5})), 10, 5},
      {"Größe jenseits von 32 Bit", V, V, 0, block(1, werte64({1ull << 40, 1ull << 40})),
       1ull << 40, 0},
      {"Block endet vor dem Kopfoffset", V, 10, V, block(1, werte64({7})), 0, 0,
       std::string(m::kEintragBeschaedigt) + "e"},
      {"Wert liegt im Feld, aber nicht im Block", V, 10, 0,
       verbunden({roh(1, 4, bytes("abcd")), block(0x9999, bytes("efgh"))}), V, 0},
      {"Block länger als das Feld, Wert passt ins Feld", V, V, 0, roh(1, 24, werte64({7})), 7, 0},
      {"Block länger als das Feld, Wert passt nicht", V, 10, 0, roh(1, 8, bytes("abcd")), V, 0},
      {"zwei Blöcke 0x0001 nacheinander", V, V, V,
       verbunden({block(1, werte64({7})), block(1, werte64({99, 5}))}), 7, 5},
      {"leerer Block 0x0001, danach einer mit Wert", V, 10, 0,
       verbunden({block(1, {}), block(1, werte64({7}))}), 7, 0},
      {"fremder Block davor", V, V, 0,
       verbunden({block(0x5455, bytes("\x01zeit")), block(1, werte64({7, 7}))}), 7, 0},
      {"drei Restbytes hinter dem Block", V, 10, 0,
       verbunden({block(1, werte64({7})), bytes("xyz")}), 7, 0},
      {"Plattennummer hinter den Werten", V, V, V,
       block(1, verbunden({werte64({7, 7, 5}), bytes("\0\0\0\0")})), 7, 5},
      {"kein Feld voll: Block bleibt ungenutzt", 10, 10, 0, block(1, werte64({7, 7, 5})), 10, 0},
      {"0xFFFFFFFE ist kein Platzhalter", 0xFFFFFFFE, 10, 0, block(1, werte64({7})), 0xFFFFFFFE, 0},
      {"kein Zusatzfeld, Größe voll", V, 10, 0, {}, V, 0},
  };
  for (const auto& f : faelle) {
    SCOPED_TRACE(f.was);
    ZipTeil t;
    t.name = "e";
    t.daten = bytes("0123456789");
    t.groesse32 = f.g32;
    t.komprimiert32 = f.c32;
    t.kopf32 = f.k32;
    // The extra field is set for the central record alone, since that is where the tested values
    // are read from.
    t.zentralExtra = f.extra;
    const auto z = ZipBau().eintrag(t).bauen();
    auto v = oeffnen(z.bytes, Kopfmodus::beiBedarf);
    if (!f.meldung.empty()) {
      ASSERT_FALSE(v);
      EXPECT_EQ(v.error(), f.meldung);
      continue;
    }
    ASSERT_TRUE(v) << v.error();
    const vl::Eintrag* e = (*v)->suche("e");
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->groesse, f.groesse);
    // The data offset is not requested on purpose. An offset such as 5 does not point to a local
    // header in this archive; what counts is the value taken from the directory.
    EXPECT_EQ(e->kopfOffset, f.kopf);
  }
}

// ---------------------------------------------------------------------------
// Lokale Köpfe: sofort beim Öffnen oder erst bei Bedarf
// ---------------------------------------------------------------------------

TEST(Verzeichnis, SofortLiestJedenLokalenKopfBeimOeffnen) {
  const auto z = grund();
  auto quelle = std::make_shared<ProtokollQuelle>(z.bytes);
  auto v = vl::verzeichnisLesen(quelle, z.groesse(), "p", Kopfmodus::sofort);
  ASSERT_TRUE(v) << v.error();
  // A snapshot of the log before any data offset is requested. The last check compares against its
  // length, so it must not be taken later.
  const auto zugriffe = quelle->zugriffe();
  for (std::size_t i = 0; i < z.kopf.size(); ++i) {
    bool gelesen = false;
    // A header counts as read if one access covers its full 30 bytes, regardless of how much more
    // that access fetched.
    for (const auto& [o, l] : zugriffe) gelesen |= o <= z.kopf[i] && z.kopf[i] + 30 <= o + l;
    EXPECT_TRUE(gelesen) << "lokaler Kopf " << i;
  }
  for (const auto& [name, e] : (*v)->eintraege) EXPECT_TRUE(vl::datenOffset(**v, e)) << name;
  EXPECT_EQ(quelle->zugriffe().size(), zugriffe.size()) << "Datenoffsets sind schon bekannt";
}

TEST(Verzeichnis, BeiBedarfLiestKopfErstBeiNutzung) {
  for (bool zip64 : {false, true}) {
    SCOPED_TRACE(zip64 ? "ZIP64" : "gewöhnlich");
    auto z = grund(zip64);
    // Damaged before the source copies the bytes. Opening must still succeed, since beiBedarf does
    // not evaluate local headers.
    z.bytes[z.kopf[1]] = 'X';  // lokaler Kopf von project.json beschädigt
    auto quelle = std::make_shared<ProtokollQuelle>(z.bytes);
    auto v = vl::verzeichnisLesen(quelle, z.groesse(), "p", Kopfmodus::beiBedarf);
    ASSERT_TRUE(v) << v.error();

    // Öffnen liest nur das Suchfenster, den ZIP64-Endsatz und das Verzeichnis.
    std::vector<std::pair<std::uint64_t, std::uint64_t>> erwartet = {{0, z.groesse()}};
    if (zip64) erwartet.emplace_back(z.zip64Ende, 56);
    erwartet.emplace_back(z.vzOffset, z.vzGroesse);
    EXPECT_EQ(quelle->zugriffe(), erwartet);
    for (const auto& [name, e] : (*v)->eintraege) EXPECT_EQ(e.bekannterDatenOffset(), 0u) << name;

    // Der beschädigte Kopf scheitert bei jeder Nutzung neu, die Zelle bleibt leer.
    const vl::Eintrag& b = *(*v)->suche(kB);
    // Three attempts show that failures are not cached: each one costs exactly one access to the
    // 30 header bytes, gives the same message and leaves the known offset at 0.
    for (int versuch = 0; versuch < 3; ++versuch) {
      const auto vorher = quelle->zugriffe().size();
      auto o = vl::datenOffset(**v, b);
      ASSERT_FALSE(o);
      EXPECT_EQ(o.error(), m::kEintragBeschaedigt + kB);
      EXPECT_EQ(quelle->zugriffe().size(), vorher + 1);
      EXPECT_EQ(quelle->zugriffe().back(), std::make_pair(z.kopf[1], std::uint64_t{30}));
      EXPECT_EQ(b.bekannterDatenOffset(), 0u);
    }
    // Ein gesunder Eintrag liest seinen Kopf genau einmal.
    const vl::Eintrag& a = *(*v)->suche(kA);
    // The first use reads the header and stores the result. The size of the log is taken
    // afterwards, so the second call must manage without any access.
    EXPECT_EQ(vl::datenOffset(**v, a), z.daten[0]);
    const auto nachErstem = quelle->zugriffe().size();
    EXPECT_EQ(vl::datenOffset(**v, a), z.daten[0]);
    EXPECT_EQ(a.bekannterDatenOffset(), z.daten[0]);
    EXPECT_EQ(quelle->zugriffe().size(), nachErstem);

    // Der Fehlschlag wurde nicht gemerkt: ist der Kopf wieder lesbar, gelingt es.
    quelle->setzeByte(z.kopf[1], 'P');
    EXPECT_EQ(vl::datenOffset(**v, b), z.daten[1]);
    EXPECT_EQ(b.bekannterDatenOffset(), z.daten[1]);
    // Danach wird der Kopf nicht mehr gelesen, auch wenn er wieder kaputtgeht.
    quelle->setzeByte(z.kopf[1], 'X');
    EXPECT_EQ(vl::datenOffset(**v, b), z.daten[1]);
  }
}

TEST(Verzeichnis, BeiBedarfVieleThreadsEinWert) {
  const auto z = grund();
  auto quelle = std::make_shared<ProtokollQuelle>(z.bytes);
  auto v = vl::verzeichnisLesen(quelle, z.groesse(), "p", Kopfmodus::beiBedarf);
  ASSERT_TRUE(v) << v.error();
  // A reference to the one entry in the map, so all threads fill and read the same stored value.
  // With a copy per thread there would be nothing to compete for.
  const vl::Eintrag& c = *(*v)->suche(kC);
  // One element per thread. Each thread writes only to its own, so the results need no lock.
  std::vector<std::uint64_t> werte(8, 0);
  {
    // The block ends the lifetime of the threads: std::jthread joins in its destructor, so all
    // results are written before the checks below read them.
    std::vector<std::jthread> threads;
    for (std::size_t i = 0; i < werte.size(); ++i)
      threads.emplace_back([&, i] {
        // Several threads may find the value unknown and read the header at the same time. That is
        // allowed; the test demands the same result everywhere, not a single access. A failure
        // becomes 0, which cannot equal a real data offset.
        auto o = vl::datenOffset(**v, c);
        werte[i] = o ? *o : 0;
      });
  }
  for (auto w : werte) EXPECT_EQ(w, z.daten[2]);
  EXPECT_EQ(c.bekannterDatenOffset(), z.daten[2]);
}

}  // namespace
