// prozess.hpp – Programme für Tests starten: kurz laufende mit Ausgabe, Dienste im Hintergrund.
#pragma once

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "../kern/temp_ordner.hpp"

// Runs external programs for the tests in two ways: ausfuehren goes through a shell, waits for the
// end and returns the exit code with both output streams, while Dienst spawns a program directly
// and ends it in its destructor. The Dienst constructor blocks until the child has written one
// full line or closed its stdout, so a caller can use that line at once. The file helpers work in
// binary mode, so content passes unchanged.
extern char** environ;

namespace vl::test {

struct Lauf {
  int exitCode;
  std::string aus;
  std::string err;
};

inline std::string dateiText(const std::filesystem::path& p) {
  std::ifstream ein(p, std::ios::binary);
  std::stringstream s;
  s << ein.rdbuf();
  return s.str();
}

// Führt einen Shell-Befehl aus und sammelt stdout und stderr getrennt.
inline Lauf ausfuehren(const std::string& befehl) {
  const auto fehlerDatei = std::filesystem::temp_directory_path() /
                           ("vl-test-err-" + std::to_string(::getpid()) + ".txt");
  FILE* rohr = ::popen((befehl + " 2>" + fehlerDatei.string()).c_str(), "r");
  if (!rohr) throw std::runtime_error("popen: " + befehl);
  std::string aus;
  std::array<char, 65536> puffer;
  std::size_t n;
  while ((n = std::fread(puffer.data(), 1, puffer.size(), rohr)) > 0) aus.append(puffer.data(), n);
  const int status = ::pclose(rohr);
  // The stderr file is read only after pclose, when the command has ended and written everything.
  // An exit code of -1 means that the shell did not end normally, for example through a signal.
  Lauf l{WIFEXITED(status) ? WEXITSTATUS(status) : -1, std::move(aus), dateiText(fehlerDatei)};
  std::filesystem::remove(fehlerDatei);
  return l;
}

// Ein Dienst, der seine erste Ausgabezeile (die Adresse) meldet und beim Ende beendet wird.
class Dienst {
 public:
  explicit Dienst(const std::vector<std::string>& argumente) {
    int rohr[2];
    if (::pipe(rohr) != 0) throw std::runtime_error("pipe");
    posix_spawn_file_actions_t aktionen;
    posix_spawn_file_actions_init(&aktionen);
    posix_spawn_file_actions_adddup2(&aktionen, rohr[1], 1);
    posix_spawn_file_actions_addclose(&aktionen, rohr[0]);
    std::vector<char*> argv;
    for (const auto& a : argumente) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    if (posix_spawn(&pid_, argv[0], &aktionen, nullptr, argv.data(), environ) != 0)
      throw std::runtime_error("Start fehlgeschlagen: " + argumente[0]);
    posix_spawn_file_actions_destroy(&aktionen);
    ::close(rohr[1]);
    // With the parent's write end closed above, read returns 0 if the child ends without a
    // newline, and the loop stops with the text received so far.
    char c;
    while (::read(rohr[0], &c, 1) == 1 && c != '\n') ersteZeile_.push_back(c);
    ::close(rohr[0]);
  }
  ~Dienst() {
    ::kill(pid_, SIGTERM);
    int status = 0;
    ::waitpid(pid_, &status, 0);
  }
  // A copy would signal and wait for the same process a second time.
  Dienst(const Dienst&) = delete;
  Dienst& operator=(const Dienst&) = delete;
  const std::string& ersteZeile() const { return ersteZeile_; }

 private:
  pid_t pid_ = -1;
  std::string ersteZeile_;
};

using TempOrdner = vltest::TempOrdner;

inline void schreibe(const std::filesystem::path& p, std::string_view inhalt) {
  std::filesystem::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary).write(inhalt.data(), static_cast<std::streamsize>(inhalt.size()));
}

}  // namespace vl::test
