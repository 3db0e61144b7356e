// Aktualisierung: Versionsvergleich nach Semantic Versioning, Manifestfelder, Datum der Veröffentlichung.
#include "update_manifest.hpp"

#include <gtest/gtest.h>

namespace {

TEST(UpdateManifest, VersionenNachSemver) {
  // Jede Zeile ist kleiner als die nächste (Reihenfolge aus den Semver-Regeln).
  const char* reihe[] = {"0.9.9", "0.18.0-alpha", "0.18.0-alpha.1", "0.18.0-alpha.beta", "0.18.0-beta",
                         "0.18.0-beta.2", "0.18.0-beta.11", "0.18.0-rc.1", "0.18.0", "0.18.1", "0.19.0", "1.0.0", "10.0.0"};
  // Compares neighbours, 12 pairs from 13 entries; the bound i + 1 keeps the second index inside
  // the array.
  for (std::size_t i = 0; i + 1 < std::size(reihe); ++i) {
    // Both directions are checked, with exact results -1 and 1. Numeric parts of a pre-release
    // compare as numbers, so beta.2 is below beta.11; a number ranks below a word, so alpha.1 is
    // below alpha.beta; and any pre-release is below its release.
    EXPECT_EQ(*vl::versionVergleich(reihe[i], reihe[i + 1]), -1) << reihe[i] << " < " << reihe[i + 1];
    EXPECT_EQ(*vl::versionVergleich(reihe[i + 1], reihe[i]), 1) << reihe[i + 1] << " > " << reihe[i];
  }
  // A leading "v" and everything from '+' on have no influence on the order.
  const std::pair<const char*, const char*> gleich[] = {{"0.18.0", "v0.18.0"}, {"0.18.0+build.5", "0.18.0"},
                                                        {"1.2.3-rc.1+x", "1.2.3-rc.1"}};
  for (const auto& [a, b] : gleich) EXPECT_EQ(*vl::versionVergleich(a, b), 0) << a << " = " << b;
  // Leading zeros, empty identifiers and characters outside ASCII are invalid, as is any count of
  // numbers other than three. The message repeats the input unchanged.
  for (const char* falsch : {"", "1.2", "1.2.3.4", "01.2.3", "1.2.x", "1.2.3-", "1.2.3-01", "1.2.3-a..b", "1.2.3-ä"})
    EXPECT_EQ(vl::versionVergleich(falsch, "1.0.0").error(), std::string("Ungültige Versionsangabe: ") + falsch);
}

TEST(UpdateManifest, FelderDirektOderUnterPlattform) {
  // Without a "platforms" object, the address and signature at the top level are used, and no
  // platform name is needed in the manifest.
  auto direkt = vl::updateManifestLesen(
      R"({"version":"0.19.0","notes":"Neu","pub_date":"2026-11-24T23:30:00-02:00","url":"https://x/a","signature":"U0lH"})",
      "linux-x86_64");
  ASSERT_TRUE(direkt) << direkt.error();
  EXPECT_EQ(direkt->version, "0.19.0");
  EXPECT_EQ(direkt->notizen, "Neu");
  EXPECT_EQ(direkt->url, "https://x/a");
  EXPECT_EQ(direkt->signatur, "U0lH");

  // The entry is chosen by its key, not its position, as the Windows entry comes first here. With
  // no "version" field, "name" supplies the version, and its leading "v" is kept.
  auto plattform = vl::updateManifestLesen(
      R"({"name":"v0.19.0","platforms":{"windows-x86_64":{"url":"w","signature":"s1"},"linux-x86_64":{"url":"l","signature":"s2"}}})",
      "linux-x86_64");
  ASSERT_TRUE(plattform) << plattform.error();
  EXPECT_EQ(plattform->version, "v0.19.0");
  EXPECT_EQ(plattform->url, "l");
  EXPECT_EQ(plattform->signatur, "s2");
  // Fields that are left out stay empty optionals rather than turning into an empty text or 0.
  EXPECT_FALSE(plattform->notizen);
  EXPECT_FALSE(plattform->veroeffentlicht);
  EXPECT_FALSE(plattform->groesse);

  // Die Größe des Updates, wo angegeben, steht neben Adresse und Signatur.
  const std::pair<const char*, std::uint64_t> groessen[] = {
      {R"({"version":"1.0.0","url":"u","signature":"s","size":2286912})", 2286912},
      {R"({"version":"1.0.0","platforms":{"linux-x86_64":{"url":"u","signature":"s","size":0}}})", 0},
      {R"({"version":"1.0.0","url":"u","signature":"s","size":18446744073709551615})", UINT64_MAX},
  };
  // An empty optional is not equal to 0, so the row with size 0 proves that the value was really
  // read. The largest row shows that the number does not pass through a signed or floating-point
  // type on the way.
  for (const auto& [json, groesse] : groessen) EXPECT_EQ(vl::updateManifestLesen(json, "linux-x86_64")->groesse, groesse) << json;

  // A size that is present must be a non-negative integer: null, a quoted number and 1.5 are
  // errors, whereas omitting the field is fine. A platform entry without a signature is reported
  // like a missing entry.
  const std::pair<const char*, const char*> fehler[] = {
      {"kein json", "Das Update-Manifest ist kein gültiges JSON-Objekt"},
      {"[1]", "Das Update-Manifest ist kein gültiges JSON-Objekt"},
      {R"({"url":"u","signature":"s"})", "Das Update-Manifest nennt keine Version"},
      {R"({"version":"neu","url":"u","signature":"s"})", "Ungültige Versionsangabe: neu"},
      {R"({"version":"1.0.0","platforms":{"windows-x86_64":{"url":"w","signature":"s"}}})",
       "Das Update-Manifest enthält keinen Eintrag für linux-x86_64"},
      {R"({"version":"1.0.0","platforms":{"linux-x86_64":{"url":"l"}}})",
       "Das Update-Manifest enthält keinen Eintrag für linux-x86_64"},
      {R"({"version":"1.0.0","url":"u","signature":"s","size":-1})", "Das Update-Manifest nennt keine gültige Größe des Updates"},
      {R"({"version":"1.0.0","url":"u","signature":"s","size":1.5})", "Das Update-Manifest nennt keine gültige Größe des Updates"},
      {R"({"version":"1.0.0","url":"u","signature":"s","size":"300"})", "Das Update-Manifest nennt keine gültige Größe des Updates"},
      {R"({"version":"1.0.0","url":"u","signature":"s","size":null})", "Das Update-Manifest nennt keine gültige Größe des Updates"},
  };
  for (const auto& [json, meldung] : fehler) EXPECT_EQ(vl::updateManifestLesen(json, "linux-x86_64").error(), meldung) << json;
}

TEST(UpdateManifest, DatumImEigenenVersatz) {
  // The date is taken as written, without converting to UTC. 23:30 at -02:00 is already 01:30 UTC
  // on the 25th but yields the 24th; 00:30 at +01:00 is still 23:30 UTC on the 24th but yields the
  // 25th. Text in another form gives nullopt.
  const std::pair<const char*, std::optional<std::string>> faelle[] = {
      {"2026-11-24T23:30:00-02:00", "2026-11-24"},
      {"2026-11-25T00:30:00+01:00", "2026-11-25"},
      {"2026-01-02", "2026-01-02"},
      {"24.11.2026", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& [t, datum] : faelle) EXPECT_EQ(vl::updateDatum(t), datum) << t;
}

}  // namespace
