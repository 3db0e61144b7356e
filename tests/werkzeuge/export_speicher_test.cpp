// Der Dokumentexport kopiert einen Eintrag von 200 MB vollständig und Byte für Byte; seinen
// Spitzenspeicher misst bench/export_bench.
#include <gtest/gtest.h>

#include "prozess.hpp"

namespace {

namespace fs = std::filesystem;

TEST(ExportSpeicher, GrosserEintragWirdGanzKopiert) {
  vl::test::TempOrdner tmp;
  const fs::path ordner = tmp.pfad() / "projekt";
  vl::test::schreibe(ordner / "project.json", R"({"leitungen":[{"id":"L","achse":[[0,0,0],[1,0,0]]}]})");
  fs::create_directories(ordner / "doc");
  {
    // The inner block ends the stream's life, so everything is flushed before the packer reads the
    // file.
    std::ofstream aus(ordner / "doc" / "gross.pdf", std::ios::binary);
    std::string stueck(1 << 20, '\0');
    for (int mb = 0; mb < 200; ++mb) {
      // Every i is a multiple of 4096 and leaves the low eight bits alone, so all marks in piece
      // mb hold the value mb, 199 in the last one. No two pieces are equal, and a dropped or
      // swapped one shows in the final comparison.
      for (std::size_t i = 0; i < stueck.size(); i += 4096) stueck[i] = static_cast<char>(mb + i);
      aus.write(stueck.data(), static_cast<std::streamsize>(stueck.size()));
    }
  }
  const fs::path datei = tmp.pfad() / "p.vl3d";
  ASSERT_EQ(vl::test::ausfuehren(std::string(VL3D_PACK) + " '" + ordner.string() + "' '" + datei.string() + "'").exitCode, 0);
  const fs::path ziel = tmp.pfad() / "Bericht.pdf";
  const auto lauf = vl::test::ausfuehren(std::string(EXPORT_PROBE) + " '" + datei.string() + "' doc/gross.pdf '" + ziel.string() + "'");
  ASSERT_EQ(lauf.exitCode, 0) << lauf.err;
  // 200 pieces of 1 MiB make 209715200 bytes.
  EXPECT_EQ(fs::file_size(ziel), 200u << 20);
  EXPECT_EQ(vl::test::dateiText(ziel), vl::test::dateiText(ordner / "doc" / "gross.pdf"));
}

}  // namespace
