// export_bench.cpp – Spitzenspeicher des Dokumentexports: ein Eintrag von 200 MB wird aus einer
// Projektdatei kopiert (export_probe, eigener Prozess) gegen cp derselben 200 MB als Vergleich.
// Erwartet: der Export hält höchstens ein Stück (8 MiB) im Speicher, also wenige MB über cp.
//
// Aufruf: export_bench [-m MB]
// Rückgabe 1, wenn Packen oder Export scheitern oder die Kopie nicht stimmt; Speicher wird nur ausgegeben.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "arbeitsordner.hpp"
#include "ergebniszeile.hpp"
#include "kindprozess.hpp"

namespace fs = std::filesystem;

namespace {

// Compares both files in 1 MiB blocks after the sizes have matched. The final short read puts a
// stream into the failed state, yet its gcount() bytes are still compared before the loop ends.
// fs::file_size throws when a file is missing, so main calls this after both copies have reported
// success.
bool gleicherInhalt(const fs::path& a, const fs::path& b) {
  if (fs::file_size(a) != fs::file_size(b)) return false;
  std::ifstream ea(a, std::ios::binary), eb(b, std::ios::binary);
  std::string pa(1 << 20, '\0'), pb(1 << 20, '\0');
  while (ea && eb) {
    ea.read(pa.data(), static_cast<std::streamsize>(pa.size()));
    eb.read(pb.data(), static_cast<std::streamsize>(pb.size()));
    if (ea.gcount() != eb.gcount() || pa.compare(0, ea.gcount(), pb, 0, eb.gcount()) != 0) return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  int mb = 200;
  for (int i = 1; i < argc; ++i)
    if (std::string(argv[i]) == "-m" && i + 1 < argc) mb = std::atoi(argv[++i]);
  const vl::bench::Arbeitsordner arbeit("export-bench");
  const fs::path& tmp = arbeit.pfad();
  if (tmp.empty()) return 1;
  const fs::path ordner = tmp / "projekt";
  fs::create_directories(ordner / "doc");
  // The temporary stream closes at the end of this statement, so the file is complete before the
  // packer reads it.
  std::ofstream(ordner / "project.json") << R"({"leitungen":[{"id":"L","achse":[[0,0,0],[1,0,0]]}]})";
  {
    std::ofstream aus(ordner / "doc" / "gross.pdf", std::ios::binary);
    std::string stueck(1 << 20, '\0');
    for (int m = 0; m < mb; ++m) {
      // One byte per 4096 is set. Since i is a multiple of 4096, the stored value is the low byte
      // of m: block 200 carries 200, block 256 carries 0 again. Neighbouring blocks therefore
      // differ, and a swapped or repeated one shows up in the comparison.
      for (std::size_t i = 0; i < stueck.size(); i += 4096) stueck[i] = static_cast<char>(m + i);
      aus.write(stueck.data(), static_cast<std::streamsize>(stueck.size()));
    }
  }
  const fs::path datei = tmp / "p.vl3d", protokoll = tmp / "protokoll.txt";
  int rueckgabe = 0;
  if (vl::bench::kindMessen({VL3D_PACK, ordner.string(), datei.string()}, protokoll).status != 0) {
    std::fprintf(stderr, "vl3d-pack scheiterte (%s)\n", protokoll.c_str());
    rueckgabe = 1;
  } else {
    const fs::path unser = tmp / "Bericht.pdf", peer = tmp / "Kopie.pdf";
    const auto e = vl::bench::kindMessen({EXPORT_PROBE, datei.string(), "doc/gross.pdf", unser.string()}, protokoll);
    // cp has no slash and is found through PATH. It gets its own log because kindMessen truncates
    // its output file.
    const auto c = vl::bench::kindMessen({"cp", (ordner / "doc" / "gross.pdf").string(), peer.string()}, tmp / "cp.txt");
    // The order matters: the contents are compared once both runs returned 0, so both files exist.
    if (e.status != 0 || c.status != 0 || !gleicherInhalt(unser, ordner / "doc" / "gross.pdf")) {
      std::fprintf(stderr, "Export oder cp scheiterte, oder die Kopie stimmt nicht\n");
      rueckgabe = 1;
    } else {
      std::printf("Export von %d MB: Spitzenspeicher %ld KiB (cp: %ld KiB), %.2f s (cp: %.2f s)\n", mb, e.maxRssKiB,
                  c.maxRssKiB, e.sekunden, c.sekunden);
      // The ratio is export over cp: 12288 KiB against 2048 KiB gives 6.
      vl::bench::ergebnis("Spitzenspeicher Export " + std::to_string(mb) + " MB (MB)",
                          vl::bench::zahlText("%.1f", e.maxRssKiB / 1024.0),
                          "cp " + vl::bench::zahlText("%.1f", c.maxRssKiB / 1024.0),
                          static_cast<double>(e.maxRssKiB) / static_cast<double>(c.maxRssKiB));
    }
  }
  return rueckgabe;
}
