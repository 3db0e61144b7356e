// datei_quelle.cpp – lokale Projektdatei: Öffnen, Größe, positionsgenaues Lesen.
#include "datei_quelle.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <system_error>

namespace vl {

namespace meldung {
std::string nichtZuOeffnen(int fehlernummer) { return "Datei kann nicht geöffnet werden: " + systemText(fehlernummer); }
std::string lesefehler(int fehlernummer) { return "Lesefehler: " + systemText(fehlernummer); }
}  // namespace meldung

// Until the last line hands the descriptor to a DateiQuelle, whose destructor closes it, each
// failure path after a successful open has to close it by itself.
Ergebnis<std::shared_ptr<DateiQuelle>> DateiQuelle::oeffnen(const std::string& pfad) {
  // O_NONBLOCK, damit eine FIFO ohne Schreiber das Öffnen nicht anhält; erst eine
  // reguläre Datei wird wieder blockierend gelesen. O_NOCTTY: ein Terminal als Pfad
  // wird nicht zum steuernden Terminal.
  const int fd = ::open(pfad.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) {
    // Saved at once, because the stat call below may overwrite errno and the message would then
    // describe the wrong error.
    const int nummer = errno;
    // Ein Socket lässt sich nicht öffnen (ENXIO); gemeint ist, dass er keine Datei ist.
    struct stat st {};
    if (nummer == ENXIO && ::stat(pfad.c_str(), &st) == 0 && !S_ISREG(st.st_mode))
      return fehler(meldung::kKeineRegulaereDatei);
    return fehler(meldung::nichtZuOeffnen(nummer));
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    const int nummer = errno;
    ::close(fd);
    return fehler(meldung::nichtZuOeffnen(nummer));
  }
  // The type is taken from the open descriptor, not from the path, so it belongs to the very file
  // that will be read even if the path is replaced meanwhile.
  if (!S_ISREG(st.st_mode)) {
    ::close(fd);
    // Opening a directory read-only succeeds, so there is no errno to report; EISDIR is supplied
    // by hand to get the system's wording.
    if (S_ISDIR(st.st_mode)) return fehler(meldung::nichtZuOeffnen(EISDIR));
    return fehler(meldung::kKeineRegulaereDatei);
  }
  const int schalter = ::fcntl(fd, F_GETFL);
  if (schalter < 0 || ::fcntl(fd, F_SETFL, schalter & ~O_NONBLOCK) != 0) {
    const int nummer = errno;
    ::close(fd);
    return fehler(meldung::nichtZuOeffnen(nummer));
  }
  return std::shared_ptr<DateiQuelle>(new DateiQuelle(fd));
}

DateiQuelle::~DateiQuelle() { ::close(fd_); }

Ergebnis<std::uint64_t> DateiQuelle::groesse() const {
  struct stat st {};
  if (::fstat(fd_, &st) != 0) return fehler(systemText(errno));
  return static_cast<std::uint64_t>(st.st_size);
}

// Fills all `laenge` bytes or returns an error; after an error the buffer may be partly written.
// pread leaves the shared file position alone, so concurrent reads on one descriptor do not
// disturb each other.
Ergebnis<void> DateiQuelle::lesenIn(std::uint64_t offset, std::uint8_t* ziel,
                                    std::uint64_t laenge) const {
  std::uint64_t fertig = 0;
  while (fertig < laenge) {
    const std::uint64_t rest = laenge - fertig;
    // One call asks for at most 1 GiB, so 2.5 GiB takes at least three rounds. A short read is no
    // error: the next round continues at `fertig`.
    const ssize_t n = ::pread(fd_, ziel + fertig, rest > (1u << 30) ? (1u << 30) : rest,
                              static_cast<off_t>(offset + fertig));
    if (n < 0) {
      if (errno == EINTR) continue;
      return fehler(meldung::lesefehler(errno));
    }
    // Zero means end of file before the range was filled; without this exit the loop would never
    // finish.
    if (n == 0) return fehler(meldung::kLeseAbgeschnitten);
    fertig += static_cast<std::uint64_t>(n);
  }
  return {};
}

// An empty range succeeds before any check, even past the end of the file. The limit is tested by
// subtraction because offset + laenge could wrap around.
Ergebnis<Bytes> DateiQuelle::lesen(std::uint64_t offset, std::uint64_t laenge) const {
  if (laenge == 0) return Bytes{};
  // Offsets jenseits dessen, was off_t fasst, liegen sicher hinter dem Dateiende.
  if (offset > static_cast<std::uint64_t>(INT64_MAX) ||
      laenge > static_cast<std::uint64_t>(INT64_MAX) - offset)
    return fehler(meldung::kLeseAbgeschnitten);
  Bytes puffer;
  try {
    puffer.resize(laenge);
  } catch (const std::bad_alloc&) {
    return fehler(meldung::lesefehler(ENOMEM));
  }
  if (auto ok = lesenIn(offset, puffer.data(), laenge); !ok) return fehler(ok.error());
  return puffer;
}

namespace {

// Keeps only a reference, so the source must outlive the stream.
class DateiStrom final : public Strom {
 public:
  DateiStrom(const DateiQuelle& q, std::uint64_t offset, std::uint64_t laenge)
      : quelle_(q), naechstes_(offset), rest_(laenge) {}

  Ergebnis<std::size_t> lesen(std::uint8_t* ziel, std::size_t max) override {
    const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(max, rest_));
    if (n == 0) return 0;
    // Position and remainder move only after a complete read, so a failed call leaves the stream
    // where it was.
    if (auto ok = quelle_.lesenIn(naechstes_, ziel, n); !ok) return fehler(ok.error());
    naechstes_ += n;
    rest_ -= n;
    return n;
  }

 private:
  const DateiQuelle& quelle_;
  std::uint64_t naechstes_, rest_;
};

}  // namespace

std::unique_ptr<Strom> DateiQuelle::stromOeffnen(std::uint64_t offset, std::uint64_t laenge) const {
  return std::make_unique<DateiStrom>(*this, offset, laenge);
}

// For offset 100 and length 50 this reads bytes 100 and 149; those between stay unchecked. Length
// 0 must leave first, as it has no last byte.
Ergebnis<void> DateiQuelle::sendenPruefen(std::uint64_t offset, std::uint64_t laenge) const {
  if (laenge == 0) return {};
  if (auto erstes = lesen(offset, 1); !erstes) return fehler(erstes.error());
  if (auto letztes = lesen(offset + laenge - 1, 1); !letztes) return fehler(letztes.error());
  return {};
}

std::string anzeigenameAusPfad(const std::string& pfad) {
  // "/a/b.x" gives "b.x", "b.x" stays whole, and "/a/" gives an empty name.
  const auto schnitt = pfad.find_last_of('/');
  return schnitt == std::string::npos ? pfad : pfad.substr(schnitt + 1);
}

Ergebnis<std::shared_ptr<Verzeichnis>> dateiOeffnen(const std::string& pfad) {
  std::string name = anzeigenameAusPfad(pfad);
  auto quelle = DateiQuelle::oeffnen(pfad);
  if (!quelle) return fehler(quelle.error());
  auto groesse = (*quelle)->groesse();
  if (!groesse) return fehler(groesse.error());
  return verzeichnisLesen(*quelle, *groesse, std::move(name), Kopfmodus::sofort);
}

}  // namespace vl
