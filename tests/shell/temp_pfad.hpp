// temp_pfad.hpp – ein frischer Ordner unter /tmp für einen Test, danach entfernt.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>

namespace vl::shell {

class TempPfad {
 public:
  TempPfad() {
    std::string vorlage = (std::filesystem::temp_directory_path() / "vl-shell-XXXXXX").string();
    if (!::mkdtemp(vorlage.data())) throw std::runtime_error("mkdtemp");
    pfad_ = vorlage;
  }
  ~TempPfad() {
    std::error_code ec;
    std::filesystem::remove_all(pfad_, ec);
  }
  const std::filesystem::path& pfad() const { return pfad_; }

 private:
  std::filesystem::path pfad_;
};

}  // namespace vl::shell
