// stammdaten_suche.hpp – zu Zustandsdaten, die allein geöffnet werden, die Stammdaten im selben Ordner finden.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace vl::imp {

struct Stammdatei {
  std::filesystem::path datei;
  std::size_t genannt = 0;  // so viele der inspizierten Objekte ohne eigene Stammdaten nennt sie
};

// Inspiziert die Datei Objekte, deren Stammdaten (Lage) sie nicht selbst hat, werden die anderen
// Austauschdateien ihres Ordners (nur er, am Inhalt erkannt) gefragt; jede, die Stammdaten eines
// dieser Objekte hat, kommt dazu, in der Reihenfolge ihrer Namen.
std::vector<Stammdatei> stammdatenImOrdner(const std::filesystem::path& zustandsdatei);

}  // namespace vl::imp
