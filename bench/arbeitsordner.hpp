// arbeitsordner.hpp – ein frischer temporärer Ordner für die Dateien einer Messung, gelöscht, wenn das Objekt endet.
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <string>
#include <system_error>

namespace vl::bench {

class Arbeitsordner {
 public:
  // Legt <tmp>/vl-NAME-XXXXXX an; scheitert das, ist pfad() leer.
  explicit Arbeitsordner(const std::string& name) {
    std::string muster = (std::filesystem::temp_directory_path() / ("vl-" + name + "-XXXXXX")).string();
    if (::mkdtemp(muster.data())) pfad_ = muster;
  }
  ~Arbeitsordner() {
    std::error_code ec;
    if (!pfad_.empty()) std::filesystem::remove_all(pfad_, ec);
  }
  Arbeitsordner(const Arbeitsordner&) = delete;
  Arbeitsordner& operator=(const Arbeitsordner&) = delete;

  const std::filesystem::path& pfad() const { return pfad_; }

 private:
  std::filesystem::path pfad_;
};

}  // namespace vl::bench
