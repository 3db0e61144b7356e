// Lokale Projektdatei: Öffnen, Anzeigename, Lesen mit Länge 0, Datei nach dem
// Öffnen gekürzt, fremde Schreibzugriffe und viele Threads auf einem Handle.
#include "datei_quelle.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <future>
#include <limits>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "temp_ordner.hpp"
#include "verzeichnis.hpp"
#include "zip_bau.hpp"

namespace {

namespace fs = std::filesystem;
using namespace vltest;
namespace m = vl::meldung;

// Runs the local file source against real files in a temporary folder, writing them with this
// helper and then reading them through DateiQuelle directly or through dateiOeffnen, which also
// reads the directory. The tests cover failed opening, special files, display names, zero-length
// reads, files that shrink, grow or vanish while open, and parallel reads. Expected content comes
// either from the archive builder with its data offsets or from a byte pattern computed from the
// position.
void schreiben(const fs::path& p, const Bytes& b) {
  std::ofstream aus(p, std::ios::binary | std::ios::trunc);
  aus.write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
  ASSERT_TRUE(aus.good()) << p;
}

// The value depends on the position beyond its lowest byte, so data read from a wrong offset shows
// up. pos * 7 alone would repeat every 256 bytes; with the shifts, position 0 gives 0 and position
// 256 gives 1.
std::uint8_t musterByte(std::uint64_t pos) {
  return static_cast<std::uint8_t>((pos * 7) ^ (pos >> 8) ^ (pos >> 16));
}
// Computes the bytes expected at any offset, so tests can check a section without keeping the
// whole file for comparison.
Bytes musterBytes(std::uint64_t von, std::uint64_t n) {
  Bytes b(n);
  for (std::uint64_t i = 0; i < n; ++i) b[i] = musterByte(von + i);
  return b;
}

// Takes the text from strerror as the system words it, so the expectation holds whatever that
// wording is.
std::string oeffnenText(int fehlernummer) {
  return std::string("Datei kann nicht geöffnet werden: ") + std::strerror(fehlernummer);
}

TEST(DateiQuelle, OeffnenScheitertMitSystemtext) {
  TempOrdner ordner;
  schreiben(ordner / "datei.vl3d", ZipBau().bauen().bytes);
  struct Fall {
    const char* was;
    std::string pfad;
    int fehlernummer;
  };
  // Each row provokes one system error. The name of 300 characters exceeds the 255 bytes that
  // common Linux file systems allow.
  const Fall faelle[] = {
      {"fehlt", (ordner / "fehlt.vl3d").string(), ENOENT},
      {"Ordner", ordner.pfad().string(), EISDIR},
      {"Datei als Ordner im Pfad", (ordner / "datei.vl3d").string() + "/x.vl3d", ENOTDIR},
      {"leerer Pfad", "", ENOENT},
      {"Name zu lang", (ordner / std::string(300, 'a')).string(), ENAMETOOLONG},
  };
  for (const auto& f : faelle) {
    SCOPED_TRACE(f.was);
    auto q = vl::DateiQuelle::oeffnen(f.pfad);
    ASSERT_FALSE(q);
    EXPECT_EQ(q.error(), oeffnenText(f.fehlernummer));
    // The same text must come through the upper function, which therefore passes the error on
    // unchanged.
    auto v = vl::dateiOeffnen(f.pfad);
    ASSERT_FALSE(v);
    EXPECT_EQ(v.error(), oeffnenText(f.fehlernummer));
  }
}

// Aus FIFO, Gerät und Socket lässt sich kein Projekt lesen; eine FIFO ohne
// Schreiber hielte ein blockierendes Öffnen für immer an. Jede Art, auch hinter
// einem symbolischen Link, muss sofort mit einer Meldung enden.
TEST(DateiQuelle, SonderdateienSofortAbgewiesen) {
  TempOrdner ordner;
  const fs::path fifo = ordner / "fifo.vl3d";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0) << std::strerror(errno);
  const fs::path socketPfad = ordner / "socket.vl3d";
  const int s = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  ASSERT_GE(s, 0);
  sockaddr_un adresse{};
  adresse.sun_family = AF_UNIX;
  // sun_path is a short fixed array; strcpy may run only if the path and its terminating zero fit.
  ASSERT_LT(socketPfad.string().size(), sizeof adresse.sun_path);
  std::strcpy(adresse.sun_path, socketPfad.c_str());
  // bind creates the socket as an entry in the file system, which the table then uses as a path.
  ASSERT_EQ(::bind(s, reinterpret_cast<sockaddr*>(&adresse), sizeof adresse), 0) << std::strerror(errno);

  struct Fall {
    fs::path ziel;
    std::string meldung;
  };
  const std::string keineDatei = "Datei kann nicht geöffnet werden: keine reguläre Datei";
  // The folder is the exception: it keeps the system text for EISDIR, while the other kinds share
  // one fixed message.
  const Fall faelle[] = {
      {fifo, keineDatei},
      {"/dev/zero", keineDatei},
      {"/dev/urandom", keineDatei},
      {"/dev/null", keineDatei},
      {socketPfad, keineDatei},
      {ordner.pfad(), oeffnenText(EISDIR)},
  };
  int nummer = 0;
  for (const auto& f : faelle) {
    // The running number gives each link a fresh name, because create_symlink fails if the name
    // already exists.
    const fs::path verweis = ordner / ("verweis" + std::to_string(nummer++) + ".vl3d");
    fs::create_symlink(f.ziel, verweis);
    for (const fs::path& pfad : {f.ziel, verweis}) {
      SCOPED_TRACE(pfad.string());
      // Opening runs in its own thread so that the test can notice a hang. The path is copied into
      // the lambda and does not depend on the loop variable.
      auto laeuft = std::async(std::launch::async, [p = pfad.string()] { return vl::dateiOeffnen(p); });
      if (laeuft.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
        // Ein Schreiber löst das hängende Öffnen, damit der Test enden kann.
        const int w = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        // O_NONBLOCK keeps this open from hanging as well: without a reader it fails at once and
        // returns a negative number, so there is nothing to close.
        if (w >= 0) ::close(w);
        ADD_FAILURE() << "Öffnen blockiert";
      }
      const auto v = laeuft.get();
      ASSERT_FALSE(v);
      EXPECT_EQ(v.error(), f.meldung);
    }
  }
  ::close(s);
}

TEST(DateiQuelle, AnzeigenameIstLetzteKomponente) {
  // A path ending in a slash has an empty last component, hence an empty name. The literals with
  // umlauts are split because a hex escape takes in every hex digit that follows: the c of chte
  // and the b of bersicht would otherwise become part of it.
  const std::pair<const char*, const char*> faelle[] = {
      {"/home/ina/Projekte/Haltung 12.vl3d", "Haltung 12.vl3d"},
      {"Haltung 12.vl3d", "Haltung 12.vl3d"},
      {"./a/b.vl3d", "b.vl3d"},
      {"/pfad/mit/ordner/", ""},
      {"/", ""},
      {"", ""},
      {"Sch\xC3\xA4"
       "chte/\xC3\x9C"
       "bersicht.vl3d",
       "\xC3\x9C"
       "bersicht.vl3d"},
  };
  for (const auto& [pfad, name] : faelle) EXPECT_EQ(vl::anzeigenameAusPfad(pfad), name) << pfad;

  TempOrdner ordner;
  const auto pfad = ordner / "Sammler Nord.vl3d";
  schreiben(pfad, ZipBau().eintrag("manifest.json", "{}").bauen().bytes);
  auto v = vl::dateiOeffnen(pfad.string());
  ASSERT_TRUE(v) << v.error();
  EXPECT_EQ((*v)->name, "Sammler Nord.vl3d");
}

TEST(DateiQuelle, OeffnenUndLesen) {
  TempOrdner ordner;
  const auto z = ZipBau()
                     .eintrag("manifest.json", R"({"format":1})")
                     .eintrag("media/video.mp4", std::string(70000, 'v'))
                     .eintrag("leer.txt", "")
                     .bauen();
  const auto pfad = ordner / "p.vl3d";
  schreiben(pfad, z.bytes);
  auto v = vl::dateiOeffnen(pfad.string());
  ASSERT_TRUE(v) << v.error();
  EXPECT_EQ((*v)->dateiGroesse, z.groesse());
  ASSERT_EQ((*v)->eintraege.size(), 3u);
  // z.daten holds the data offsets in the order the entries were added, so the names here must
  // follow that same order.
  for (std::size_t i = 0; i < 3; ++i) {
    const char* name = i == 0 ? "manifest.json" : i == 1 ? "media/video.mp4" : "leer.txt";
    const vl::Eintrag* e = (*v)->suche(name);
    ASSERT_NE(e, nullptr) << name;
    // The offset is already known right after opening, without a call to datenOffset first.
    EXPECT_EQ(e->bekannterDatenOffset(), z.daten[i]) << name;
    auto b = (*v)->quelle->lesen(z.daten[i], e->groesse);
    ASSERT_TRUE(b) << b.error();
    EXPECT_EQ(*b, Bytes(z.bytes.begin() + static_cast<std::ptrdiff_t>(z.daten[i]),
                        z.bytes.begin() + static_cast<std::ptrdiff_t>(z.daten[i] + e->groesse)));
  }
  // Eine leere Datei ist ein Fall für das Verzeichnis, nicht für die Quelle.
  schreiben(ordner / "leer.vl3d", {});
  // The source accepts a file of 0 bytes; only the search for the directory fails, which is why
  // its message is expected and not one about opening.
  auto leer = vl::dateiOeffnen((ordner / "leer.vl3d").string());
  ASSERT_FALSE(leer);
  EXPECT_EQ(leer.error(), m::kKeinVerzeichnis);
}

TEST(DateiQuelle, LaengeNullBeruehrtNichts) {
  // /proc/self/mem liefert bei Offset 0 einen Ein-/Ausgabefehler: jeder echte
  // Zugriff fiele auf, ein Lesen der Länge 0 darf also gar nicht zugreifen.
  auto mem = vl::DateiQuelle::oeffnen("/proc/self/mem");
  ASSERT_TRUE(mem) << mem.error();
  auto nichts = (*mem)->lesen(0, 0);
  ASSERT_TRUE(nichts) << nichts.error();
  EXPECT_TRUE(nichts->empty());
  // Counter-check: 16 bytes at the same offset do fail, so the success above means that no read
  // took place.
  auto fehler = (*mem)->lesen(0, 16);
  ASSERT_FALSE(fehler);
  EXPECT_EQ(fehler.error(), std::string("Lesefehler: ") + std::strerror(EIO));

  TempOrdner ordner;
  schreiben(ordner / "d", musterBytes(0, 100));
  auto q = vl::DateiQuelle::oeffnen((ordner / "d").string());
  ASSERT_TRUE(q) << q.error();
  // Even offsets at the end, behind it and at the largest 64-bit value succeed, since length 0
  // asks for no byte.
  for (std::uint64_t offset : {std::uint64_t{0}, std::uint64_t{100}, std::uint64_t{101},
                               std::numeric_limits<std::uint64_t>::max()}) {
    auto b = (*q)->lesen(offset, 0);
    ASSERT_TRUE(b) << offset << ": " << b.error();
    EXPECT_TRUE(b->empty());
  }
}

TEST(DateiQuelle, NachDemOeffnenGekuerzt) {
  TempOrdner ordner;
  const auto pfad = ordner / "d.vl3d";
  schreiben(pfad, musterBytes(0, 4096));
  auto q = vl::DateiQuelle::oeffnen(pfad.string());
  ASSERT_TRUE(q) << q.error();
  EXPECT_EQ((*q)->groesse(), 4096u);
  // Shortened while the handle is open: the size noted at opening stays 4096, but only 1000 bytes
  // can still be read.
  fs::resize_file(pfad, 1000);
  struct Fall {
    std::uint64_t offset, laenge;
    bool gelingt;
  };
  // What counts is whether the range ends within the 1000 bytes left: 900+100 just fits, 900+101
  // lacks one byte. A partial result is not returned. The last row has an offset too large for a
  // signed file position and must give the same message.
  const Fall faelle[] = {
      {0, 1000, true},   {900, 100, true},
      {999, 1, true},    {900, 101, false},
      {1000, 1, false},  {0, 4096, false},
      {3000, 96, false}, {std::numeric_limits<std::uint64_t>::max() - 5, 4, false},
  };
  for (const auto& f : faelle) {
    SCOPED_TRACE(std::to_string(f.offset) + "+" + std::to_string(f.laenge));
    auto b = (*q)->lesen(f.offset, f.laenge);
    if (f.gelingt) {
      ASSERT_TRUE(b) << b.error();
      EXPECT_EQ(*b, musterBytes(f.offset, f.laenge));
    } else {
      ASSERT_FALSE(b);
      EXPECT_EQ(b.error(), m::kLeseAbgeschnitten);
    }
  }

  // Dasselbe über ein geöffnetes Projekt: der letzte Eintrag verliert sein Ende.
  const auto z = ZipBau().eintrag("a.txt", "vorn").eintrag("b.bin", std::string(500, 'b')).bauen();
  const auto projekt = ordner / "p.vl3d";
  schreiben(projekt, z.bytes);
  auto v = vl::dateiOeffnen(projekt.string());
  ASSERT_TRUE(v) << v.error();
  // The cut falls 200 bytes into b.bin and also removes the directory behind it. The entries were
  // read at opening, so both can still be found.
  fs::resize_file(projekt, z.daten[1] + 200);
  const vl::Eintrag* a = (*v)->suche("a.txt");
  const vl::Eintrag* b = (*v)->suche("b.bin");
  ASSERT_TRUE(a && b);
  auto vorn = (*v)->quelle->lesen(*vl::datenOffset(**v, *a), a->groesse);
  ASSERT_TRUE(vorn) << vorn.error();
  EXPECT_EQ(std::string(vorn->begin(), vorn->end()), "vorn");
  // The first 200 of the 500 bytes are still there; only the request for the full length below
  // must fail.
  EXPECT_TRUE((*v)->quelle->lesen(*vl::datenOffset(**v, *b), 200));
  auto hinten = (*v)->quelle->lesen(*vl::datenOffset(**v, *b), b->groesse);
  ASSERT_FALSE(hinten);
  EXPECT_EQ(hinten.error(), m::kLeseAbgeschnitten);
}

TEST(DateiQuelle, FremdZumSchreibenGeoeffnet) {
  TempOrdner ordner;
  const auto pfad = ordner / "p.vl3d";
  const auto z = ZipBau().eintrag("manifest.json", R"({"format":1})").bauen();
  schreiben(pfad, z.bytes);

  // Ein anderes Programm hält die Datei zum Schreiben offen und gesperrt.
  const int schreiber = ::open(pfad.c_str(), O_WRONLY | O_APPEND);
  ASSERT_GE(schreiber, 0) << std::strerror(errno);
  // flock is advisory and binds only programs that ask for the lock themselves. Opening must
  // therefore neither wait for it nor fail because of it.
  ASSERT_EQ(::flock(schreiber, LOCK_EX | LOCK_NB), 0) << std::strerror(errno);

  auto v = vl::dateiOeffnen(pfad.string());
  ASSERT_TRUE(v) << v.error();
  const vl::Eintrag* e = (*v)->suche("manifest.json");
  ASSERT_NE(e, nullptr);
  auto b = (*v)->quelle->lesen(e->bekannterDatenOffset(), e->groesse);
  ASSERT_TRUE(b) << b.error();
  EXPECT_EQ(std::string(b->begin(), b->end()), R"({"format":1})");

  // Was der andere schreibt, ist beim nächsten Lesen da: nichts wird zwischengespeichert.
  const std::string anhang = "angehängt";
  ASSERT_EQ(::write(schreiber, anhang.data(), anhang.size()), static_cast<ssize_t>(anhang.size()));
  // Starts exactly at the old end of the file, so reading must not be limited to the size noted at
  // opening.
  auto neu = (*v)->quelle->lesen(z.groesse(), anhang.size());
  ASSERT_TRUE(neu) << neu.error();
  EXPECT_EQ(std::string(neu->begin(), neu->end()), anhang);
  ::close(schreiber);

  // Umgekehrt sperrt der Betrachter nichts: ein anderer bekommt die Sperre und
  // darf die Datei löschen, gelesen wird weiter aus dem offenen Handle.
  const int anderer = ::open(pfad.c_str(), O_RDWR);
  ASSERT_GE(anderer, 0);
  // With LOCK_NB this would fail at once if the viewer's open handle held a lock of its own.
  EXPECT_EQ(::flock(anderer, LOCK_EX | LOCK_NB), 0) << std::strerror(errno);
  ::close(anderer);
  // On POSIX systems removing a file only deletes its name; the content remains as long as a
  // handle is open.
  ASSERT_TRUE(fs::remove(pfad));
  auto nachLoeschen = (*v)->quelle->lesen(e->bekannterDatenOffset(), e->groesse);
  ASSERT_TRUE(nachLoeschen) << nachLoeschen.error();
  EXPECT_EQ(*nachLoeschen, *b);
}

TEST(DateiQuelle, VieleThreadsLesenEinHandle) {
  TempOrdner ordner;
  constexpr std::uint64_t kGroesse = 1 << 20;
  schreiben(ordner / "gross.bin", musterBytes(0, kGroesse));
  auto q = vl::DateiQuelle::oeffnen((ordner / "gross.bin").string());
  ASSERT_TRUE(q) << q.error();
  const std::shared_ptr<const vl::DateiQuelle> quelle = *q;

  constexpr int kThreads = 8, kZugriffe = 300;
  // Each thread counts in its own slot, so no lock is needed, and the checks run afterwards in the
  // main thread.
  std::vector<int> falsch(kThreads, 0);
  {
    // The jthreads join when this block ends, so the counters are final before they are read
    // below.
    std::vector<std::jthread> threads;
    for (int t = 0; t < kThreads; ++t)
      threads.emplace_back([&, t] {
        // A fixed seed per thread, 1, 7920 and so on, gives different but repeatable accesses.
        std::mt19937_64 zufall(static_cast<std::uint64_t>(t) * 7919 + 1);
        for (int i = 0; i < kZugriffe; ++i) {
          const std::uint64_t laenge = zufall() % 65536 + 1;
          // Keeps each read inside the file: with the full 65536 bytes the highest offset is
          // 983040, which ends exactly at 1048576.
          const std::uint64_t offset = zufall() % (kGroesse - laenge + 1);
          // Takes turns between the call that returns a buffer and the one that fills a given
          // buffer, so both run at once on the same handle. If they shared a file position,
          // threads would receive each other's bytes and the pattern would not match.
          if (i % 2) {
            auto b = quelle->lesen(offset, laenge);
            if (!b || *b != musterBytes(offset, laenge)) ++falsch[t];
          } else {
            Bytes ziel(laenge);
            auto ok = quelle->lesenIn(offset, ziel.data(), laenge);
            if (!ok || ziel != musterBytes(offset, laenge)) ++falsch[t];
          }
        }
      });
  }
  for (int t = 0; t < kThreads; ++t) EXPECT_EQ(falsch[t], 0) << "Thread " << t;
}

}  // namespace
