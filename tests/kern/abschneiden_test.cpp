// Abgeschnittene und verfälschte Projektdateien: jede Länge, jedes Byte des
// Verzeichnisses. Erlaubt ist nur ein gültiges Verzeichnis oder eine der
// festgelegten Meldungen – und kein Absturz (läuft auch unter ASan/UBSan).
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "speicher_quelle.hpp"
#include "verzeichnis.hpp"
#include "zip_bau.hpp"

namespace {

using namespace vltest;
using vl::Kopfmodus;
namespace m = vl::meldung;

struct Vorlage {
  const char* was;
  ZipDatei datei;
  std::map<std::string, std::string> inhalte;
};

std::string muster(std::size_t n, unsigned saat) {
  std::string s(n, '\0');
  for (std::size_t i = 0; i < n; ++i)
    s[i] = static_cast<char>((i * 89 + saat * 31 + (i >> 5)) & 0xFF);
  return s;
}

// Eine kleine Projektdatei wie aus dem Packwerkzeug, dazu eine eingebettete
// Projektdatei als Eintrag: deren Endsatz und Verzeichnis liegen mitten in den
// Daten, so dass viele Präfixe einen Endsatz finden, der nicht passt.
Vorlage vorlage(bool zip64) {
  const Bytes innenBytes =
      ZipBau().eintrag("innen.txt", "eingebettet").kommentar("i").bauen().bytes;
  const std::string innen(innenBytes.begin(), innenBytes.end());
  const std::map<std::string, std::string> inhalte = {
      {"manifest.json", R"({"format":1,"sha256":{"project.json":"ab12"}})"},
      {"project.json", R"({"projekt":"Haltung 4711","schaechte":[1,2]})"},
      {"media/", ""},
      {"media/innen.vl3d", innen},
      {"media/foto.jpg", muster(200, zip64 ? 2 : 1)},
  };
  ZipBau bau;
  for (const char* name :
       {"manifest.json", "project.json", "media/", "media/innen.vl3d", "media/foto.jpg"}) {
    ZipTeil t;
    t.name = name;
    t.daten = bytes(inhalte.at(name));
    t.zip64 = zip64;
    bau.eintrag(t);
  }
  if (zip64) bau.zip64Ende();
  bau.kommentar("Velorin");
  return {zip64 ? "ZIP64" : "gewöhnlich", bau.bauen(), inhalte};
}

bool erlaubteMeldung(const std::string& f) {
  static const std::set<std::string> genau = {m::kKeinVerzeichnis, m::kZip64Beschaedigt,
                                              m::kAbgeschnitten, m::kVerzeichnisBeschaedigt,
                                              m::kLeseAbgeschnitten, m::kZuVieleEintraege};
  if (genau.contains(f)) return true;
  for (const char* vorn : {m::kEintragBeschaedigt, m::kUeberDateiende, m::kKompression})
    if (f.starts_with(vorn)) return true;
  return false;
}

struct Zaehler {
  std::size_t gueltig = 0, abgelehnt = 0;
};

// Öffnet `b` und prüft den Ausgang; gibt das Verzeichnis (oder nullptr) zurück.
std::shared_ptr<vl::Verzeichnis> pruefen(const Bytes& b, Kopfmodus modus, Zaehler& z) {
  auto v = vl::verzeichnisLesen(std::make_shared<vl::SpeicherQuelle>(b), b.size(), "p", modus);
  if (!v) {
    EXPECT_TRUE(erlaubteMeldung(v.error())) << "unerwartete Meldung: " << v.error();
    ++z.abgelehnt;
    return nullptr;
  }
  ++z.gueltig;
  for (const auto& [name, e] : (*v)->eintraege) {
    if (modus == Kopfmodus::sofort) {
      EXPECT_NE(e.bekannterDatenOffset(), 0u) << name;
    }
    auto o = vl::datenOffset(**v, e);
    if (!o) {
      // Nur bei Bedarf darf ein Kopf erst jetzt scheitern – und jedes Mal gleich.
      EXPECT_EQ(modus, Kopfmodus::beiBedarf) << name << ": " << o.error();
      EXPECT_TRUE(erlaubteMeldung(o.error())) << "unerwartete Meldung: " << o.error();
      auto nochmal = vl::datenOffset(**v, e);
      EXPECT_EQ(nochmal, o);
      continue;
    }
    EXPECT_GE(*o, e.kopfOffset + 30) << name;
    EXPECT_LE(*o, b.size()) << name;
    EXPECT_LE(e.groesse, b.size() - *o) << name;
    auto daten = (*v)->quelle->lesen(*o, e.groesse);
    EXPECT_TRUE(daten) << name;
  }
  return *v;
}

void vollstaendig(const Vorlage& vl, const std::shared_ptr<vl::Verzeichnis>& v) {
  ASSERT_NE(v, nullptr) << "die ganze Datei muss sich öffnen lassen";
  ASSERT_EQ(v->eintraege.size(), vl.inhalte.size());
  for (const auto& [name, inhalt] : vl.inhalte) {
    const vl::Eintrag* e = v->suche(name);
    ASSERT_NE(e, nullptr) << name;
    auto o = vl::datenOffset(*v, *e);
    ASSERT_TRUE(o) << o.error();
    auto b = v->quelle->lesen(*o, e->groesse);
    ASSERT_TRUE(b) << b.error();
    EXPECT_EQ(std::string(b->begin(), b->end()), inhalt) << name;
  }
}

TEST(Abschneiden, JedeLaenge) {
  for (bool zip64 : {false, true}) {
    const Vorlage vl = vorlage(zip64);
    const Bytes& ganz = vl.datei.bytes;
    for (auto modus : {Kopfmodus::sofort, Kopfmodus::beiBedarf}) {
      SCOPED_TRACE(std::string(vl.was) + (modus == Kopfmodus::sofort ? ", sofort" : ", beiBedarf"));
      Zaehler z;
      std::shared_ptr<vl::Verzeichnis> letztes;
      // Erst mit dem ganzen Endsatz passt ein Verzeichnis; der Kommentar dahinter
      // wird nicht gebraucht. Davor finden Präfixe höchstens den eingebetteten Endsatz.
      const std::size_t abHier = vl.datei.ende + 22;
      for (std::size_t laenge = 0; laenge <= ganz.size(); ++laenge) {
        SCOPED_TRACE("Länge " + std::to_string(laenge));
        const Bytes praefix(ganz.begin(), ganz.begin() + static_cast<std::ptrdiff_t>(laenge));
        letztes = pruefen(praefix, modus, z);
        EXPECT_EQ(letztes != nullptr, laenge >= abHier);
        if (::testing::Test::HasFailure()) return;  // eine Länge reicht zur Diagnose
      }
      vollstaendig(vl, letztes);
      EXPECT_EQ(z.gueltig, ganz.size() + 1 - abHier);
    }
  }
}

// Abgeschnitten wird vor dem Ende, Endsatz (mit ZIP64-Teil) und Kommentar bleiben:
// so zeigen die Offsets des Endsatzes in jeder Länge ins Leere oder ins Falsche.
TEST(Abschneiden, JedeLaengeMitErhaltenemEndsatz) {
  for (bool zip64 : {false, true}) {
    const Vorlage vl = vorlage(zip64);
    const Bytes& ganz = vl.datei.bytes;
    const std::size_t schwanz = zip64 ? vl.datei.zip64Ende : vl.datei.ende;
    for (auto modus : {Kopfmodus::sofort, Kopfmodus::beiBedarf}) {
      SCOPED_TRACE(std::string(vl.was) + (modus == Kopfmodus::sofort ? ", sofort" : ", beiBedarf"));
      Zaehler z;
      std::shared_ptr<vl::Verzeichnis> letztes;
      for (std::size_t laenge = 0; laenge <= schwanz; ++laenge) {
        SCOPED_TRACE("Länge " + std::to_string(laenge));
        Bytes b(ganz.begin(), ganz.begin() + static_cast<std::ptrdiff_t>(laenge));
        b.insert(b.end(), ganz.begin() + static_cast<std::ptrdiff_t>(schwanz), ganz.end());
        letztes = pruefen(b, modus, z);
        if (::testing::Test::HasFailure()) return;
      }
      vollstaendig(vl, letztes);
      EXPECT_GT(z.abgelehnt, schwanz / 2);
    }
  }
}

TEST(Abschneiden, JedesByteDesVerzeichnisses) {
  for (bool zip64 : {false, true}) {
    const Vorlage vl = vorlage(zip64);
    const Bytes& ganz = vl.datei.bytes;
    for (auto modus : {Kopfmodus::sofort, Kopfmodus::beiBedarf}) {
      SCOPED_TRACE(std::string(vl.was) + (modus == Kopfmodus::sofort ? ", sofort" : ", beiBedarf"));
      Zaehler z;
      vollstaendig(vl, pruefen(ganz, modus, z));
      // Verzeichnis, ZIP64-Endsatz und Locator, Endsatz und Kommentar.
      for (std::size_t pos = vl.datei.vzOffset; pos < ganz.size(); ++pos) {
        const std::uint8_t alt = ganz[pos];
        for (std::uint8_t neu : {std::uint8_t{0x00}, std::uint8_t{0xFF}, std::uint8_t(alt ^ 0x01),
                                 std::uint8_t(alt ^ 0x80), std::uint8_t(alt + 0x10)}) {
          if (neu == alt) continue;
          SCOPED_TRACE("Byte " + std::to_string(pos) + " = " + std::to_string(neu));
          Bytes b = ganz;
          b[pos] = neu;
          pruefen(b, modus, z);
          if (::testing::Test::HasFailure()) return;
        }
      }
      // Die Verfälschungen müssen beide Ausgänge erreichen, sonst prüft der Test nichts.
      EXPECT_GT(z.gueltig, 1u);
      EXPECT_GT(z.abgelehnt, 100u);
    }
  }
}

}  // namespace
