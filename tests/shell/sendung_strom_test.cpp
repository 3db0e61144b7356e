// sendung_strom_test.cpp – der GInputStream, aus dem WebKit Einträge liest: genau die Bytes, und eine
// Meldung der Quelle als GError nach den Bytes davor.
#include <gtest/gtest.h>

#include "sendung_strom.hpp"
#include "speicher_quelle.hpp"

namespace vl::shell {
namespace {

// Scheitert bei jedem Zugriff, der ein Byte ab `kaputtAb` berührt.
class KaputteQuelle final : public Quelle {
 public:
  KaputteQuelle(Bytes d, std::uint64_t kaputtAb) : innen_(std::move(d)), kaputtAb_(kaputtAb) {}
  Ergebnis<Bytes> lesen(std::uint64_t o, std::uint64_t n) const override {
    if (n > 0 && o + n > kaputtAb_) return fehler("Lesefehler: Input/output error");
    return innen_.lesen(o, n);
  }

 private:
  SpeicherQuelle innen_;
  std::uint64_t kaputtAb_;
};

TEST(SendungStrom, BytesDannMeldung) {
  Bytes daten(2 << 20);
  for (std::size_t i = 0; i < daten.size(); ++i) daten[i] = static_cast<std::uint8_t>(i * 31 + (i >> 9));
  const struct {
    const char* was;
    std::uint64_t kaputtAb;
    std::size_t erwartet;
    const char* meldung;
  } faelle[] = {
      {"ganz", UINT64_MAX, (1 << 20) + 3, nullptr},
      {"ab 512 KiB kaputt", 7 + 524288, 524288, "Lesefehler: Input/output error"},
  };
  for (const auto& f : faelle) {
    SCOPED_TRACE(f.was);
    auto q = std::make_shared<KaputteQuelle>(daten, f.kaputtAb);
    auto sendung = Sendung::beginnen({q, 7, (1 << 20) + 3});
    ASSERT_TRUE(sendung) << sendung.error();
    GInputStream* strom = sendungAlsStrom(std::move(*sendung));
    Bytes gelesen, puffer(8192);  // WebKit liest in Stücken dieser Größe
    GError* fehler = nullptr;
    gssize n;
    while ((n = g_input_stream_read(strom, puffer.data(), puffer.size(), nullptr, &fehler)) > 0)
      gelesen.insert(gelesen.end(), puffer.begin(), puffer.begin() + n);
    if (f.meldung) {
      ASSERT_EQ(n, -1);
      ASSERT_NE(fehler, nullptr);
      EXPECT_STREQ(fehler->message, f.meldung);
      g_error_free(fehler);
    } else {
      EXPECT_EQ(n, 0);
      EXPECT_EQ(fehler, nullptr);
    }
    ASSERT_EQ(gelesen.size(), f.erwartet);
    EXPECT_TRUE(std::equal(gelesen.begin(), gelesen.end(), daten.begin() + 7));
    g_object_unref(strom);
  }
}

}  // namespace
}  // namespace vl::shell
