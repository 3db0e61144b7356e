// kindprozess.hpp – ein Programm als eigenen Prozess messen: Rückgabe, Spitzenspeicher (ru_maxrss aus wait4), Dauer.
#pragma once

#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <fcntl.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

extern char** environ;

namespace vl::bench {

struct Kindlauf {
  int status = -1;  // Rückgabe des Programms; -1, wenn es nicht startete oder durch ein Signal endete
  long maxRssKiB = 0;
  double sekunden = 0;
};

// Startet argumente[0] (über PATH, wenn ohne Schrägstrich) mit stdout und stderr in `ausgabe` und wartet.
inline Kindlauf kindMessen(const std::vector<std::string>& argumente, const std::filesystem::path& ausgabe) {
  posix_spawn_file_actions_t aktionen;
  posix_spawn_file_actions_init(&aktionen);
  posix_spawn_file_actions_addopen(&aktionen, 1, ausgabe.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_adddup2(&aktionen, 1, 2);
  std::vector<char*> argv;
  for (const auto& a : argumente) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  const auto start = std::chrono::steady_clock::now();
  pid_t pid = 0;
  const int gestartet = posix_spawnp(&pid, argv[0], &aktionen, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&aktionen);
  Kindlauf l;
  if (gestartet != 0) return l;
  int status = 0;
  rusage nutzung{};
  if (wait4(pid, &status, 0, &nutzung) != pid) return l;
  l.sekunden = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  l.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  l.maxRssKiB = nutzung.ru_maxrss;
  return l;
}

}  // namespace vl::bench
