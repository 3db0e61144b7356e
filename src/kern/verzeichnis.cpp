// verzeichnis.cpp – liest das Inhaltsverzeichnis einer Projektdatei, ohne Inhalte anzufassen.
#include "verzeichnis.hpp"

#include <algorithm>
#include <string_view>
#include <vector>

#include "le.hpp"
#include "utf8.hpp"

namespace vl {

namespace {

constexpr std::uint32_t kSigEnde = 0x06054b50;
constexpr std::uint32_t kSigZip64Locator = 0x07064b50;
constexpr std::uint32_t kSigZip64Ende = 0x06064b50;
constexpr std::uint32_t kSigZentral = 0x02014b50;
constexpr std::uint32_t kSigLokal = 0x04034b50;
constexpr std::uint64_t kEndeGroesse = 22;
constexpr std::uint64_t kRueckfenster = 65536 + 22 + 20;  // größter Kommentar + Endsatz + Locator
constexpr std::uint64_t kMaxVerzeichnis = 268435456;       // 256 MiB
constexpr std::uint64_t kLokalKopf = 30;
constexpr std::uint64_t kVoll32 = 0xFFFFFFFF;
// Dicht beieinander liegende lokale Köpfe werden mit einem Lesezugriff geholt.
constexpr std::uint64_t kKopfGruppe = 65536;

bool summeUeber(std::uint64_t a, std::uint64_t b, std::uint64_t grenze) {
  return a > grenze || b > grenze - a;
}

// Reines ASCII ist schon gültiges UTF-8; das Bereinigen würde es nur Byte für Byte kopieren.
bool nurAscii(std::string_view s) {
  unsigned char oder = 0;
  for (const char c : s) oder |= static_cast<unsigned char>(c);
  return oder < 0x80;
}

struct Satz {
  std::string name;
  std::uint64_t groesse;
  std::uint64_t kopfOffset;
};

// Prüft den lokalen Kopf und berechnet den Datenoffset (30 gelesene Bytes).
Ergebnis<std::uint64_t> datenOffsetAusKopf(const std::uint8_t* kopf, const std::string& name,
                                           std::uint64_t kopfOffset, std::uint64_t groesse,
                                           std::uint64_t dateiGroesse) {
  if (le32(kopf) != kSigLokal) return fehler(meldung::kEintragBeschaedigt + name);
  const std::uint64_t daten = kopfOffset + kLokalKopf + le16(kopf + 26) + le16(kopf + 28);
  if (summeUeber(daten, groesse, dateiGroesse)) return fehler(meldung::kUeberDateiende + name);
  return daten;
}

// ZIP64-Zusatzfeld (Block 0x0001): ersetzt die Felder, die 0xFFFFFFFF halten,
// in der Reihenfolge Größe, komprimierte Größe, Kopfoffset. Ein Wert, der nicht
// mehr in Block und Feld passt, lässt das Feld stehen.
void zip64Zusatz(const std::uint8_t* feld, std::uint64_t laenge, std::uint64_t& groesse,
                 std::uint64_t& komprimiert, std::uint64_t& kopfOffset) {
  std::uint64_t p = 0;
  while (laenge - p >= 4) {
    const std::uint16_t id = le16(feld + p);
    const std::uint64_t blockEnde = p + 4 + le16(feld + p + 2);
    if (id == 0x0001) {
      std::uint64_t pos = p + 4;
      for (std::uint64_t* wert : {&groesse, &komprimiert, &kopfOffset}) {
        if (*wert != kVoll32) continue;
        if (pos + 8 <= blockEnde && pos + 8 <= laenge) {
          *wert = le64(feld + pos);
          pos += 8;
        }
      }
    }
    p = blockEnde;
    if (p > laenge) break;
  }
}

// Liest die lokalen Köpfe der Sätze in Dateireihenfolge; nahe Köpfe teilen sich
// einen Lesezugriff. Schlägt ein gemeinsamer Zugriff fehl, wird einzeln gelesen,
// damit jeder Eintrag die Meldung seines eigenen Zugriffs erhält.
std::vector<Ergebnis<std::uint64_t>> lokaleKoepfe(const Quelle& quelle, const std::vector<Satz>& saetze,
                                                  std::uint64_t dateiGroesse) {
  std::vector<std::size_t> folge(saetze.size());
  for (std::size_t i = 0; i < folge.size(); ++i) folge[i] = i;
  // Gepackte Container listen die Köpfe meist schon in Dateireihenfolge.
  auto frueher = [&](std::size_t a, std::size_t b) { return saetze[a].kopfOffset < saetze[b].kopfOffset; };
  if (!std::is_sorted(folge.begin(), folge.end(), frueher)) std::sort(folge.begin(), folge.end(), frueher);
  std::vector<Ergebnis<std::uint64_t>> aus(saetze.size(), std::uint64_t{0});
  auto auswerten = [&](std::size_t i, const std::uint8_t* kopf) {
    const Satz& s = saetze[i];
    aus[i] = datenOffsetAusKopf(kopf, s.name, s.kopfOffset, s.groesse, dateiGroesse);
  };
  std::size_t a = 0;
  while (a < folge.size()) {
    const std::uint64_t start = saetze[folge[a]].kopfOffset;
    std::size_t b = a + 1;
    while (b < folge.size() && saetze[folge[b]].kopfOffset + kLokalKopf - start <= kKopfGruppe) ++b;
    const std::uint64_t ende = saetze[folge[b - 1]].kopfOffset + kLokalKopf;
    auto block = quelle.lesen(start, ende - start);
    for (std::size_t k = a; k < b; ++k) {
      const std::size_t i = folge[k];
      if (block) {
        auswerten(i, block->data() + (saetze[i].kopfOffset - start));
      } else {
        auto kopf = quelle.lesen(saetze[i].kopfOffset, kLokalKopf);
        if (kopf) auswerten(i, kopf->data());
        else aus[i] = fehler(kopf.error());
      }
    }
    a = b;
  }
  return aus;
}

}  // namespace

const Eintrag* Verzeichnis::suche(const std::string& gesucht) const {
  auto it = eintraege.find(gesucht);
  return it == eintraege.end() ? nullptr : &it->second;
}

Ergebnis<std::shared_ptr<Verzeichnis>> verzeichnisLesen(std::shared_ptr<const Quelle> quelle,
                                                        std::uint64_t dateiGroesse,
                                                        std::string name, Kopfmodus modus) {
  if (dateiGroesse < kEndeGroesse) return fehler(meldung::kKeinVerzeichnis);

  const std::uint64_t fenster = std::min(dateiGroesse, kRueckfenster);
  auto schwanz = quelle->lesen(dateiGroesse - fenster, fenster);
  if (!schwanz) return fehler(schwanz.error());
  const std::uint8_t* t = schwanz->data();

  std::int64_t ende = -1;
  for (std::int64_t i = static_cast<std::int64_t>(fenster - kEndeGroesse); i >= 0; --i) {
    if (le32(t + i) == kSigEnde) {
      ende = i;
      break;
    }
  }
  if (ende < 0) return fehler(meldung::kKeinVerzeichnis);
  std::uint64_t anzahl = le16(t + ende + 10);
  std::uint64_t vzGroesse = le32(t + ende + 12);
  std::uint64_t vzOffset = le32(t + ende + 16);

  if (ende >= 20 && le32(t + ende - 20) == kSigZip64Locator) {
    const std::uint64_t satzOffset = le64(t + ende - 12);
    auto satz = quelle->lesen(satzOffset, 56);
    if (!satz) return fehler(satz.error());
    if (le32(satz->data()) != kSigZip64Ende) return fehler(meldung::kZip64Beschaedigt);
    anzahl = le64(satz->data() + 32);
    vzGroesse = le64(satz->data() + 40);
    vzOffset = le64(satz->data() + 48);
  }
  schwanz = Bytes{};

  if (vzGroesse > kMaxVerzeichnis || summeUeber(vzOffset, vzGroesse, dateiGroesse))
    return fehler(meldung::kAbgeschnitten);
  if (anzahl > kHoechstensEintraege) return fehler(meldung::kZuVieleEintraege);
  auto vz = quelle->lesen(vzOffset, vzGroesse);
  if (!vz) return fehler(vz.error());
  const std::uint8_t* d = vz->data();

  // Erster Durchgang: alle Sätze des Zentralverzeichnisses in ihrer Reihenfolge.
  // Ein Fehler hier gilt erst, wenn kein früherer Satz an seinem lokalen Kopf scheitert.
  std::vector<Satz> saetze;
  saetze.reserve(static_cast<std::size_t>(std::min<std::uint64_t>(anzahl, vzGroesse / 46)));
  std::string zentralFehler;
  std::uint64_t pos = 0;
  for (std::uint64_t r = 0; r < anzahl; ++r) {
    if (vzGroesse - pos < 46 || le32(d + pos) != kSigZentral) {
      zentralFehler = meldung::kVerzeichnisBeschaedigt;
      break;
    }
    const std::uint8_t* z = d + pos;
    const std::uint16_t methode = le16(z + 10);
    std::uint64_t komprimiert = le32(z + 20);
    std::uint64_t groesse = le32(z + 24);
    const std::uint64_t n = le16(z + 28), m = le16(z + 30), k = le16(z + 32);
    std::uint64_t kopfOffset = le32(z + 42);
    const std::uint64_t naechster = pos + 46 + n + m + k;
    if (naechster > vzGroesse) {
      zentralFehler = meldung::kVerzeichnisBeschaedigt;
      break;
    }
    const std::string_view roh(reinterpret_cast<const char*>(z + 46), n);
    std::string eintragName = nurAscii(roh) ? std::string(roh) : utf8Bereinigt(roh);
    zip64Zusatz(z + 46 + n, m, groesse, komprimiert, kopfOffset);
    if (methode != 0) {
      zentralFehler = meldung::kKompression + eintragName;
      break;
    }
    if (summeUeber(kopfOffset, kLokalKopf, dateiGroesse)) {
      zentralFehler = meldung::kEintragBeschaedigt + eintragName;
      break;
    }
    saetze.push_back(Satz{std::move(eintragName), groesse, kopfOffset});
    pos = naechster;
  }
  vz = Bytes{};

  // Zweiter Durchgang (lokale Dateien): lokale Köpfe, geprüft in Verzeichnisreihenfolge.
  std::vector<Ergebnis<std::uint64_t>> offsets;
  if (modus == Kopfmodus::sofort) {
    offsets = lokaleKoepfe(*quelle, saetze, dateiGroesse);
    for (const auto& o : offsets)
      if (!o) return fehler(o.error());
  }
  if (!zentralFehler.empty()) return fehler(zentralFehler);

  auto verzeichnis = std::make_shared<Verzeichnis>();
  verzeichnis->name = std::move(name);
  verzeichnis->quelle = std::move(quelle);
  verzeichnis->dateiGroesse = dateiGroesse;
  auto& eintraege = verzeichnis->eintraege;
  // Die Namen kommen meist sortiert (der Packer schreibt nur manifest.json und
  // project.json vorweg); dann gehört jeder Name direkt hinter den vorigen, und
  // der Hinweis spart die Suche durch den Baum. Ein falscher Hinweis kostet nur die Suche.
  auto hinweis = eintraege.end();
  for (std::size_t i = 0; i < saetze.size(); ++i) {
    Satz& s = saetze[i];
    const auto it = eintraege.try_emplace(hinweis, s.name);
    hinweis = std::next(it);
    // Ein wiederholter Name überschreibt alle Felder des früheren Eintrags.
    Eintrag& e = it->second;
    e.name = std::move(s.name);
    e.groesse = s.groesse;
    e.kopfOffset = s.kopfOffset;
    e.datenOffsetZelle.store(modus == Kopfmodus::sofort ? *offsets[i] : 0);
  }
  return verzeichnis;
}

Ergebnis<std::uint64_t> datenOffset(const Verzeichnis& v, const Eintrag& e) {
  if (const std::uint64_t bekannt = e.datenOffsetZelle.load()) return bekannt;
  auto kopf = v.quelle->lesen(e.kopfOffset, kLokalKopf);
  if (!kopf) return fehler(kopf.error());
  auto offset = datenOffsetAusKopf(kopf->data(), e.name, e.kopfOffset, e.groesse, v.dateiGroesse);
  if (!offset) return offset;
  std::uint64_t erwartet = 0;
  if (e.datenOffsetZelle.compare_exchange_strong(erwartet, *offset)) v.spaeterBekannt.fetch_add(1);
  return e.datenOffsetZelle.load();
}

}  // namespace vl
