// befehle_test.cpp – die Befehlstabelle: genaue Namen, Argumente, Meldungen bei allem anderen.
#include <gtest/gtest.h>

#include <optional>

#include "befehle.hpp"

namespace vl::shell {
namespace {

Ergebnis<std::string> aufrufen(const Befehle& befehle, const std::string& nachricht) {
  std::optional<Ergebnis<std::string>> ergebnis;
  befehle.ausfuehren(nachricht, [&](Ergebnis<std::string> e) { ergebnis = std::move(e); });
  if (!ergebnis) return fehler("keine Antwort");
  return *ergebnis;
}

TEST(Befehle, UnbekannteUndUngueltigeNachrichten) {
  const Befehle befehle(befehlsTabelle());
  const std::pair<std::string, std::string> faelle[] = {
      {R"({"name":"vl_dokument_speichern","args":{"eintrag":"a.pdf","name":"a.pdf"}})",
       "Unbekannter Befehl: vl_dokument_speichern"},
      {R"({"name":"","args":null})", "Unbekannter Befehl: "},
      {R"({"name":"alert"})", "Unbekannter Befehl: alert"},
      {"kein JSON", "Ungültige Befehlsnachricht"},
      {R"(["vl_update_stand"])", "Ungültige Befehlsnachricht"},
      {R"({"name":7})", "Ungültige Befehlsnachricht"},
      {"", "Ungültige Befehlsnachricht"},
  };
  for (const auto& [nachricht, meldung] : faelle) {
    const auto e = aufrufen(befehle, nachricht);
    ASSERT_FALSE(e) << nachricht;
    EXPECT_EQ(e.error(), meldung) << nachricht;
  }
}

TEST(Befehle, NameGenauUndArgumenteWeitergereicht) {
  nlohmann::json gesehen;
  const Befehle befehle({{"vl_echo", [&](const nlohmann::json& args, BefehlsAntworter antwort) {
                            gesehen = args;
                            antwort(nlohmann::json{{"zurueck", args}}.dump());
                          }}});
  const auto e = aufrufen(befehle, R"({"name":"vl_echo","args":{"a":1}})");
  ASSERT_TRUE(e) << e.error();
  EXPECT_EQ(*e, R"({"zurueck":{"a":1}})");
  EXPECT_EQ(gesehen, nlohmann::json({{"a", 1}}));

  EXPECT_EQ(aufrufen(befehle, R"({"name":"VL_ECHO"})").error(), "Unbekannter Befehl: VL_ECHO");
  EXPECT_EQ(aufrufen(befehle, R"({"name":"vl_echo "})").error(), "Unbekannter Befehl: vl_echo ");
  ASSERT_TRUE(aufrufen(befehle, R"({"name":"vl_echo"})"));
  EXPECT_TRUE(gesehen.is_null());
}

}  // namespace
}  // namespace vl::shell
