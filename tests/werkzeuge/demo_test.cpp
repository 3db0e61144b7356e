// demo_test.cpp – scripts/demo.sh ohne Anzeige: vl-serve stellt das Demoprojekt bereit, das Skript
// nennt die Adresse für den Browser, und mit dem Skript endet auch vl-serve.
#include <gtest/gtest.h>

#include "prozess.hpp"

namespace vl {
namespace {

test::Lauf holen(const std::string& adresse) {
  return test::ausfuehren("curl -s --noproxy '*' --max-time 10 -w '\\n%{http_code}' '" + adresse + "'");
}

TEST(Demo, OhneAnzeigeDieAdresseFuerDenBrowser) {
  std::string adresse;
  {
    // Die Frist beendet ein Skript, das nie eine Adresse nennt.
    const test::Dienst demo({"/usr/bin/timeout", "60", "/usr/bin/env", "-u", "DISPLAY", "-u", "WAYLAND_DISPLAY",
                             "VL_BAU=" VL_BAUORDNER, "/bin/bash", DEMO_SH});
    const std::string zeile = demo.ersteZeile();
    ASSERT_TRUE(zeile.starts_with("http://127.0.0.1:") && zeile.ends_with("/#app")) << zeile;
    adresse = zeile.substr(0, zeile.size() - 4);
    const auto seite = holen(adresse);
    EXPECT_TRUE(seite.aus.ends_with("\n200")) << seite.aus.substr(seite.aus.size() > 200 ? seite.aus.size() - 200 : 0);
    EXPECT_NE(seite.aus.find("<html"), std::string::npos);
  }
  // Mit dem Skript endet auch der Dienst.
  EXPECT_TRUE(holen(adresse).aus.ends_with("\n000"));
}

}  // namespace
}  // namespace vl
