// programm_posix.cpp – Umgebung, Programmdatei ersetzen und neu starten unter Linux (POSIX).
#include <fcntl.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <utility>

#include "plattform.hpp"

// Covers what the shell needs from the Linux process world: its environment, its own path and
// arguments, helper programs, and replacing and restarting its own file. An update is written to a
// part file beside the program, can be viewed whole through a mapping, and is then renamed over
// the old file; until that rename succeeds the old program stays in place. Errors from the system
// come back as results with the errno text.
extern char** environ;

namespace vl::shell {

namespace {

std::string teilPfad(const std::string& pfad) { return pfad + ".vl-teil"; }

// write may take fewer bytes than offered, so ab advances by what was accepted: with 10 bytes and
// a first write of 4, the next call offers the 6 from offset 4. An interrupted call is repeated
// with the same range.
Ergebnis<void> allesSchreiben(int fd, std::span<const std::uint8_t> daten) {
  for (std::size_t ab = 0; ab < daten.size();) {
    const ssize_t n = ::write(fd, daten.data() + ab, daten.size() - ab);
    if (n < 0 && errno == EINTR) continue;
    // A return of 0 leaves errno unset, so EIO stands in for it; treating it as an error also
    // keeps the loop from spinning without progress.
    if (n <= 0) return fehler("Schreiben fehlgeschlagen: " + systemText(n < 0 ? errno : EIO));
    ab += static_cast<std::size_t>(n);
  }
  return {};
}

}  // namespace

// Copies the value, so the result does not depend on later changes to the environment. A variable
// that is set but empty gives an empty string, not nothing.
std::optional<std::string> umgebungLesen(const char* name) {
  const char* wert = std::getenv(name);
  return wert ? std::optional<std::string>(wert) : std::nullopt;
}

Ergebnis<std::string> programmPfad() {
  std::error_code ec;
  // Reads the link text afresh on each call. Linux appends " (deleted)" to it once the running
  // file has been replaced, so take the path before an update is put in place.
  auto pfad = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) return fehler("Die Programmdatei ist nicht auffindbar: " + ec.message());
  return pfad.string();
}

Ergebnis<std::vector<std::string>> programmArgumente() {
  std::FILE* f = std::fopen("/proc/self/cmdline", "rb");
  if (!f) return fehler("Die Argumente des Programms sind nicht lesbar: " + systemText(errno));
  std::string roh;
  char puffer[4096];
  for (std::size_t n; (n = std::fread(puffer, 1, sizeof puffer, f)) > 0;) roh.append(puffer, n);
  std::fclose(f);
  // Jedes Argument endet mit einem Nullbyte; das erste ist der Programmname.
  std::vector<std::string> argumente;
  // For "viewer\0a.vl3d\0" the null bytes at 6 and 13 give "viewer" and "a.vl3d", and the erase
  // below leaves "a.vl3d". Empty arguments survive as empty strings.
  for (std::size_t a = 0, e; (e = roh.find('\0', a)) != std::string::npos; a = e + 1) argumente.push_back(roh.substr(a, e - a));
  if (!argumente.empty()) argumente.erase(argumente.begin());
  return argumente;
}

namespace {

// Die Teildatei `pfad`.vl-teil: das Update fließt hinein, wie es ankommt.
class TeilDatei final : public ProgrammTeil {
 public:
  TeilDatei(std::string pfad, mode_t modus, int fd)
      : pfad_(std::move(pfad)), teil_(teilPfad(pfad_)), modus_(modus), fd_(fd) {}
  // Without a successful einsetzen the part file is removed here. After one, its name has already
  // moved to the program's path, so there is nothing left to delete.
  ~TeilDatei() override {
    abbildLoesen();
    if (fd_ >= 0) ::close(fd_);
    if (!eingesetzt_) ::unlink(teil_.c_str());
  }

  // geschrieben_ grows only after a whole piece is on file; ganz uses it as the length of the
  // mapping.
  Ergebnis<void> schreiben(std::span<const std::uint8_t> stueck) override {
    if (fd_ < 0) return fehler("Die Teildatei ist schon geschlossen.");
    if (auto ok = allesSchreiben(fd_, stueck); !ok) return ok;
    geschrieben_ += stueck.size();
    return {};
  }

  // Aus dem Seitencache eingeblendet statt in den Arbeitsspeicher gelesen.
  Ergebnis<std::span<const std::uint8_t>> ganz() override {
    // mmap rejects a length of 0, so an empty file is answered with an empty span.
    if (geschrieben_ == 0) return std::span<const std::uint8_t>();
    if (!abbild_) {
      void* p = ::mmap(nullptr, geschrieben_, PROT_READ, MAP_SHARED, fd_, 0);
      if (p == MAP_FAILED) return fehler("Die geladene Datei ist nicht lesbar (" + teil_ + "): " + systemText(errno));
      abbild_ = p;
    }
    // The span points into the mapping and is valid only until einsetzen or the destructor
    // releases it.
    return std::span<const std::uint8_t>(static_cast<const std::uint8_t*>(abbild_), geschrieben_);
  }

  // The order matters: contents are synced before the rename, so a crash should not leave the
  // program's name on unwritten data. The mode keeps only the permission bits and adds read and
  // execute for the owner, so 0644 becomes 0744. If a step up to the rename fails, the destructor
  // still deletes the part file.
  Ergebnis<void> einsetzen() override {
    abbildLoesen();
    if (::fsync(fd_) != 0) return fehler("Sichern fehlgeschlagen: " + systemText(errno));
    // Dieselben Rechte wie das laufende Programm, mindestens ausführbar für den Besitzer.
    if (::fchmod(fd_, (modus_ & 0777) | S_IRUSR | S_IXUSR) != 0)
      return fehler("Rechte nicht setzbar: " + systemText(errno));
    // Gives up the descriptor before closing, so the destructor cannot close it again even if
    // close reports an error.
    const int fd = std::exchange(fd_, -1);
    if (::close(fd) != 0) return fehler("Schreiben fehlgeschlagen: " + systemText(errno));
    // Das Umbenennen ersetzt die Programmdatei in einem Schritt; der laufende Prozess behält die alte.
    if (::rename(teil_.c_str(), pfad_.c_str()) != 0) return fehler("Umbenennen fehlgeschlagen: " + systemText(errno));
    eingesetzt_ = true;
    // Auch der neue Verzeichniseintrag soll einen Absturz überstehen.
    const std::string ordner = std::filesystem::path(pfad_).parent_path().string();
    // Best effort: the program is already replaced here, so a failure to open or sync the
    // directory is not reported.
    if (const int d = ::open(ordner.empty() ? "." : ordner.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); d >= 0) {
      ::fsync(d);
      ::close(d);
    }
    return {};
  }

 private:
  // Needs geschrieben_ as the length to unmap; calling it twice does no harm because the pointer
  // is cleared.
  void abbildLoesen() {
    if (abbild_) ::munmap(abbild_, geschrieben_);
    abbild_ = nullptr;
  }

  std::string pfad_, teil_;
  mode_t modus_;
  int fd_;
  std::uint64_t geschrieben_ = 0;
  void* abbild_ = nullptr;
  bool eingesetzt_ = false;
};

}  // namespace

// The old file is read first, since its mode is what einsetzen later applies. A part file left by
// an earlier run is truncated and reused.
Ergebnis<std::unique_ptr<ProgrammTeil>> programmTeilAnlegen(const std::string& pfad) {
  struct stat alt {};
  if (::stat(pfad.c_str(), &alt) != 0) return fehler("Die Programmdatei ist nicht lesbar (" + pfad + "): " + systemText(errno));
  const std::string teil = teilPfad(pfad);
  // Lesbar auch für uns: die alte Form der Signatur prüft die Datei am Stück.
  const int fd = ::open(teil.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0700);
  if (fd < 0) return fehler("Die neue Fassung kann nicht neben das Programm geschrieben werden (" + teil + "): " + systemText(errno));
  return std::make_unique<TeilDatei>(pfad, alt.st_mode, fd);
}

std::optional<int> hilfsprogrammAufrufen(const std::vector<std::string>& argumente, bool still) {
  std::vector<char*> argv;
  // The pointers refer to the strings in argumente, which outlive the call; the list must end with
  // a null pointer.
  for (const auto& a : argumente) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  // Ausgaben der Hilfsprogramme gehören nicht in unsere; ihre Meldungen auf stderr nur, wenn gewünscht.
  posix_spawn_file_actions_t aktionen;
  posix_spawn_file_actions_init(&aktionen);
  posix_spawn_file_actions_addopen(&aktionen, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  if (still) posix_spawn_file_actions_addopen(&aktionen, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  const int fehlerNr = posix_spawnp(&pid, argv[0], &aktionen, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&aktionen);
  if (fehlerNr != 0) return std::nullopt;
  int status = 0;
  // Waiting also reaps the child, so no zombie remains; a signal that interrupts the wait only
  // repeats it.
  while (waitpid(pid, &status, 0) < 0)
    if (errno != EINTR) return std::nullopt;
  // A child ended by a signal is reported as 128 plus its number, so signal 9 gives 137.
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// Replacing works by rename, so the rights on the folder count, not those on the file. If
// dpkg-query cannot start, the empty result compares unequal to 0 and the file counts as
// replaceable.
bool programmErsetzbar(const std::string& pfad, const std::string& dpkgVerwaltung) {
  const std::string ordner = std::filesystem::path(pfad).parent_path().string();
  if (::access(ordner.empty() ? "." : ordner.c_str(), W_OK | X_OK) != 0) return false;
  // dpkg-query nähme *, ?, [ und \ als Muster; Programmdateien eines Pakets heißen nie so.
  if (pfad.find_first_of("*?[]\\") != std::string::npos) return true;
  // 0: die Datei gehört einem Paket; 1 oder ohne dpkg: keinem.
  return hilfsprogrammAufrufen({"dpkg-query", "--admindir=" + dpkgVerwaltung, "-S", pfad}, true) != 0;
}

Ergebnis<void> programmNeuStarten(const std::string& pfad, const std::vector<std::string>& argumente) {
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(pfad.c_str()));
  for (const auto& a : argumente) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  // execv discards this process's memory, including buffered output, so it is written out first.
  std::fflush(nullptr);
  ::execv(pfad.c_str(), argv.data());
  return fehler("Neustart fehlgeschlagen: " + systemText(errno));
}

}  // namespace vl::shell
