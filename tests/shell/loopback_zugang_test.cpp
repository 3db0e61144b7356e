// loopback_zugang_test.cpp – nur der richtige Schlüssel mit dem richtigen Host erreicht den Lesedienst.
#include <gtest/gtest.h>

#include <optional>

#include "kontext.hpp"
#include "loopback_zugang.hpp"

namespace vl::shell {
namespace {

constexpr const char* kSchluessel = "0123456789abcdef0123456789abcdef";

struct Fall {
  const char* name;
  std::string pfad;
  std::optional<std::string> host;
  int status;
};

class LoopbackZugangTest : public ::testing::Test {
 protected:
  // Ohne Startargument antwortet der Lesedienst auf jede Adresse mit 204: daran ist
  // zu erkennen, dass eine Anfrage durchgelassen wurde.
  Projektplatz platz_;
  // Members are built in the order written: platz_ must exist before lesedienst_, and lesedienst_
  // before zugang_, as each is handed the one before.
  Lesedienst lesedienst_{platz_, {}};
  LoopbackZugang zugang_{lesedienst_, kSchluessel, "vlapp://localhost"};

  Antwort fragen(const std::string& pfad, const std::optional<std::string>& host, const char* methode = "GET") {
    Anfrage a{methode, pfad, {}};
    // nullopt sends no Host header at all, which differs from sending an empty one.
    if (host) a.kopfzeilen.emplace_back("Host", *host);
    return zugang_.beantworten(a);
  }
};

TEST_F(LoopbackZugangTest, PrueftSchluesselUndHost) {
  zugang_.portSetzen(4711);
  const std::string s = kSchluessel;
  // The wrong keys are near misses: last digit e instead of f, 31 characters, and 33 characters
  // with the right key as prefix. The Host cases keep the right key, so the Host alone causes
  // their refusal.
  const Fall faelle[] = {
      {"richtig", "/" + s + "/index", "127.0.0.1:4711", 204},
      {"Eintrag", "/" + s + "/e/project.json", "127.0.0.1:4711", 204},
      {"nur Schlüssel", "/" + s, "127.0.0.1:4711", 204},
      {"falscher Schlüssel", "/0123456789abcdef0123456789abcdee/index", "127.0.0.1:4711", 404},
      {"Schlüssel zu kurz", "/" + s.substr(0, 31) + "/index", "127.0.0.1:4711", 404},
      {"Schlüssel zu lang", "/" + s + "0/index", "127.0.0.1:4711", 404},
      {"ohne Schlüssel", "/index", "127.0.0.1:4711", 404},
      {"Schlüssel später im Pfad", "/vl/" + s + "/index", "127.0.0.1:4711", 404},
      {"leerer Pfad", "", "127.0.0.1:4711", 404},
      {"ohne Host", "/" + s + "/index", std::nullopt, 404},
      {"fremder Name", "/" + s + "/index", "localhost:4711", 404},
      {"fremder Port", "/" + s + "/index", "127.0.0.1:4712", 404},
      {"Host ohne Port", "/" + s + "/index", "127.0.0.1", 404},
      {"Rebinding-Name", "/" + s + "/index", "boese.example:4711", 404},
  };
  for (const auto& f : faelle) {
    const Antwort a = fragen(f.pfad, f.host);
    EXPECT_EQ(a.status, f.status) << f.name;
    // Lesen darf nur die Seite der App, keine andere Herkunft.
    ASSERT_NE(a.kopf("Access-Control-Allow-Origin"), nullptr) << f.name;
    // Checked for refusals as well, because a browser hides the answer from the page without this
    // header.
    EXPECT_EQ(*a.kopf("Access-Control-Allow-Origin"), "vlapp://localhost") << f.name;
    if (f.status == 404) {
      EXPECT_EQ(std::string(a.inhalt.begin(), a.inhalt.end()), R"({"fehler":"Unbekannte Adresse"})") << f.name;
      ASSERT_NE(a.kopf("Content-Type"), nullptr) << f.name;
    }
  }
}

TEST_F(LoopbackZugangTest, OptionsNurMitSchluessel) {
  zugang_.portSetzen(4711);
  EXPECT_EQ(fragen(std::string("/") + kSchluessel + "/index", "127.0.0.1:4711", "OPTIONS").status, 204);
  // Browsers send OPTIONS as a preflight; the method must not bypass the key check.
  EXPECT_EQ(fragen("/falsch/index", "127.0.0.1:4711", "OPTIONS").status, 404);
}

TEST_F(LoopbackZugangTest, VorDemStartWirdAllesAbgewiesen) {
  // Port 0 must not count as a match for a port that has not been set.
  EXPECT_EQ(fragen(std::string("/") + kSchluessel + "/index", "127.0.0.1:0").status, 404);
}

TEST_F(LoopbackZugangTest, BasisUndHerkunft) {
  zugang_.portSetzen(4711);
  EXPECT_EQ(zugang_.herkunft(), "http://127.0.0.1:4711");
  // basis() ends with a slash, so an address such as index can be appended directly.
  EXPECT_EQ(zugang_.basis(), std::string("http://127.0.0.1:4711/") + kSchluessel + "/");
}

TEST(ZufallsSchluessel, ZweiunddreissigHexziffernUndJedesMalAnders) {
  const auto a = zufallsSchluessel(), b = zufallsSchluessel();
  ASSERT_TRUE(a && b);
  EXPECT_EQ(a->size(), 32u);
  EXPECT_EQ(a->find_first_not_of("0123456789abcdef"), std::string::npos);
  // With 32 hex digits, two equal random keys are practically impossible, so equality would mean a
  // fixed value.
  EXPECT_NE(*a, *b);
}

}  // namespace
}  // namespace vl::shell
