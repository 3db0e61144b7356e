// start_argument_test.cpp – Startargumente vom Desktop: file://-URIs, Pfade, die kein UTF-8 sind, Links.
#include <gtest/gtest.h>

#include <filesystem>

#include "start_argument.hpp"

namespace vl::shell {
namespace {

// Follows start arguments from argv to the opened file. pfadAusDateiUri decodes file URIs,
// startArgumente yields all arguments as UTF-8 text plus the raw path where the text cannot
// represent it, and mitRohemStartPfad uses that pair so that the opener receives the real bytes.
// aufrufArt separately decides from argv whether to open a window, register, unregister or show
// help.
TEST(StartArgument, DateiUriWirdZumPfad) {
  const struct {
    const char* uri;
    std::optional<std::string> pfad;
  } faelle[] = {
      {"file:///home/anna/Haltung%2012.vl3d", "/home/anna/Haltung 12.vl3d"},
      {"file:///home/anna/Stra%C3%9Fe%20%C3%A4.vl3d", "/home/anna/Straße ä.vl3d"},
      {"file:///tmp/%E4rger.vl3d", std::string("/tmp/\xe4rger.vl3d")},  // Latin-1, kein UTF-8
      {"file://localhost/tmp/a.vl3d", "/tmp/a.vl3d"},
      {"FILE:///tmp/a.vl3d", "/tmp/a.vl3d"},
      {"file:/tmp/a%2Fb%25.vl3d", "/tmp/a/b%.vl3d"},
      {"file:///tmp/Schacht%23%3F.vl3d", "/tmp/Schacht#?.vl3d"},
      {"file://server/freigabe/a.vl3d", std::nullopt},  // anderer Rechner
      {"file://localhostx/a.vl3d", std::nullopt},
      {"file://", std::nullopt},
      {"file:relativ.vl3d", std::nullopt},
      {"file:///tmp/a%2", std::nullopt},
      {"file:///tmp/a%zz.vl3d", std::nullopt},
      {"file:///tmp/a%00.vl3d", std::nullopt},
      {"file:///tmp/a.vl3d#anker", std::nullopt},
      {"/tmp/a.vl3d", std::nullopt},
      {"velorin://oeffnen?url=https%3A%2F%2Fx", std::nullopt},
  };
  // Escapes are decoded once: a%2Fb%25 becomes a/b%. Incomplete or non-hex escapes, %00 and a bare
  // # give nullopt, whereas %23 is a normal character of the name. The host may be empty or
  // exactly localhost.
  for (const auto& f : faelle) EXPECT_EQ(pfadAusDateiUri(f.uri), f.pfad) << f.uri;
}

TEST(StartArgument, NurDasStartargumentWirdUmgewandelt) {
  const struct {
    // argv includes the program name, which is missing from the expected text.
    std::vector<const char*> argv;
    std::vector<std::string> text;
    // Set only if the start argument's path is not UTF-8; a converted path that is valid UTF-8
    // needs no raw form.
    std::optional<std::string> roh;
  } faelle[] = {
      {{"velorin-viewer", "--automation", "file:///tmp/Haltung%2012.vl3d", "file:///tmp/b.vl3d"},
       {"--automation", "/tmp/Haltung 12.vl3d", "file:///tmp/b.vl3d"}, std::nullopt},
      {{"velorin-viewer", "file:///tmp/%E4.vl3d"}, {"/tmp/\xef\xbf\xbd.vl3d"}, std::string("/tmp/\xe4.vl3d")},
      {{"velorin-viewer", "-\xe4", "/tmp/\xe4 x.vl3d"}, {"-\xef\xbf\xbd", "/tmp/\xef\xbf\xbd x.vl3d"},
       std::string("/tmp/\xe4 x.vl3d")},
      // Ein Link bleibt Text: „velorin:“ entscheidet über die Art, nie ein Dateipfad.
      {{"velorin-viewer", "velorin://oeffnen?name=\xe4"}, {"velorin://oeffnen?name=\xef\xbf\xbd"}, std::nullopt},
      {{"velorin-viewer"}, {}, std::nullopt},
  };
  // The first argument that is not a switch is the start argument: in the first case b.vl3d
  // remains a URI. The switch -\xe4 is made readable as text but does not become the raw path.
  for (const auto& f : faelle) {
    const auto s = startArgumente(static_cast<int>(f.argv.size()), f.argv.data());
    EXPECT_EQ(s.text, f.text) << f.argv.back();
    EXPECT_EQ(s.rohPfad, f.roh) << f.argv.back();
  }
}

TEST(StartArgument, RoherPfadWirdGeoeffnetNameBleibtText) {
  std::vector<std::string> geoeffnet;
  const Projektplatz::Oeffner innen = [&](const std::string& k) -> Ergebnis<std::shared_ptr<Verzeichnis>> {
    // Records the path exactly as it reaches the inner opener, to compare bytes afterwards.
    geoeffnet.push_back(k);
    auto v = std::make_shared<Verzeichnis>();
    // Here the name takes on the raw bytes; the wrapper has to replace it with the readable form.
    v->name = std::filesystem::path(k).filename().string();
    return v;
  };
  const char* argv[] = {"velorin-viewer", "/tmp/\xe4 x.vl3d"};
  const auto start = startArgumente(2, argv);
  const auto oeffner = mitRohemStartPfad(start.text, start.rohPfad, innen);

  // The caller knows just the text form with U+FFFD; the wrapper recognises it and opens the path
  // with the byte E4.
  const auto v = oeffner("/tmp/\xef\xbf\xbd x.vl3d");
  ASSERT_TRUE(v);
  EXPECT_EQ((*v)->name, "\xef\xbf\xbd x.vl3d");
  // Any other path must pass through unchanged, even though a raw start path is set.
  ASSERT_TRUE(oeffner("/tmp/anders.vl3d"));
  EXPECT_EQ(geoeffnet, (std::vector<std::string>{"/tmp/\xe4 x.vl3d", "/tmp/anders.vl3d"}));

  // Ohne rohen Pfad bleibt der Öffner, wie er ist.
  geoeffnet.clear();
  ASSERT_TRUE(mitRohemStartPfad({"/tmp/a.vl3d"}, std::nullopt, innen)("/tmp/a.vl3d"));
  EXPECT_EQ(geoeffnet, (std::vector<std::string>{"/tmp/a.vl3d"}));
}

// Anmelden und Abmelden nur als einziges Argument; neben einem Projekt öffnet das Projekt.
TEST(StartArgument, AufrufArtNachArgumenten) {
  const struct {
    std::vector<const char*> argv;
    Aufruf art;
  } faelle[] = {
      {{"velorin-viewer"}, Aufruf::fenster},
      {{"velorin-viewer", "/tmp/Projekt.vl3d"}, Aufruf::fenster},
      {{"velorin-viewer", "--registrieren"}, Aufruf::registrieren},
      {{"velorin-viewer", "--abmelden"}, Aufruf::abmelden},
      {{"velorin-viewer", "/tmp/Projekt.vl3d", "--abmelden"}, Aufruf::fenster},
      {{"velorin-viewer", "--abmelden", "/tmp/Projekt.vl3d"}, Aufruf::fenster},
      {{"velorin-viewer", "velorin://oeffnen?url=x", "--registrieren"}, Aufruf::fenster},
      {{"velorin-viewer", "--automation", "--registrieren"}, Aufruf::fenster},
      {{"velorin-viewer", "--registrieren", "--abmelden"}, Aufruf::fenster},
      {{"velorin-viewer", "--abmelden=ja"}, Aufruf::fenster},
      {{"velorin-viewer", "-abmelden"}, Aufruf::fenster},
      {{"velorin-viewer", "--help"}, Aufruf::hilfe},
      {{"velorin-viewer", "-h"}, Aufruf::hilfe},
      {{"velorin-viewer", "/tmp/Projekt.vl3d", "--help"}, Aufruf::hilfe},
      {{"velorin-viewer", "--abmelden", "-h"}, Aufruf::hilfe},
      {{"velorin-viewer", "--hilfe"}, Aufruf::fenster},
  };
  // Help wins at any position, even beside --abmelden. Registering and unregistering require an
  // exact spelling and no further argument, so --abmelden=ja, -abmelden or an added --automation
  // lead to the window.
  for (const auto& f : faelle) {
    // Joins the arguments so that a failure shows the whole command line, since the last argument
    // alone would not identify the case.
    std::string zeile;
    for (const char* a : f.argv) zeile += std::string(a) + " ";
    EXPECT_EQ(aufrufArt(static_cast<int>(f.argv.size()), f.argv.data()), f.art) << zeile;
  }
}

}  // namespace
}  // namespace vl::shell
