// temp_ordner.hpp – eigener temporärer Ordner je Test, wird danach entfernt.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <system_error>

namespace vltest {

// Creates a uniquely named directory under the system temp path on construction and removes it
// with all its contents on destruction; copying is deleted because two owners would both remove
// the same directory.
class TempOrdner {
 public:
  TempOrdner() {
    std::string vorlage = (std::filesystem::temp_directory_path() / "vl-test-XXXXXX").string();
    // mkdtemp replaces the six X in place, so it needs the writable buffer, and pfad_ may be set
    // only afterwards.
    if (!::mkdtemp(vorlage.data())) throw std::runtime_error("mkdtemp: " + vorlage);
    pfad_ = vorlage;
  }
  ~TempOrdner() {
    std::error_code ec;
    std::filesystem::remove_all(pfad_, ec);
  }
  TempOrdner(const TempOrdner&) = delete;
  TempOrdner& operator=(const TempOrdner&) = delete;

  std::filesystem::path operator/(const std::string& name) const { return pfad_ / name; }
  const std::filesystem::path& pfad() const { return pfad_; }

 private:
  std::filesystem::path pfad_;
};

}  // namespace vltest
