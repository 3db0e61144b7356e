// prozent_fuzz.cpp – Prozent-Dekodierung der Eintragsnamen und UTF-8-Bereinigung: das
// Ergebnis ist gültiges UTF-8 und gleicht dem Browser-Dekodierer über die rohen Bytes.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "gegenprobe.hpp"
#include "lesedienst.hpp"
#include "utf8.hpp"

namespace {

// Jedes Byte als %XX; die Schreibweise der Hexziffern wechselt mit dem Byte selbst.
std::string ganzKodiert(std::string_view bytes) {
  static constexpr char kGross[] = "0123456789ABCDEF", kKlein[] = "0123456789abcdef";
  std::string aus;
  for (const char c : bytes) {
    const auto b = static_cast<unsigned char>(c);
    const char* ziffern = (b & 1) ? kKlein : kGross;
    aus += '%';
    aus += ziffern[b >> 4];
    aus += ziffern[b & 15];
  }
  return aus;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* daten, std::size_t laenge) {
  const std::string_view eingabe(reinterpret_cast<const char*>(daten), laenge);

  const std::string bereinigt = vl::utf8Bereinigt(eingabe);
  VL_PRUEFEN(gegenprobe::gueltigesUtf8(bereinigt), "utf8Bereinigt(" + gegenprobe::zeigen(eingabe) + ")");
  VL_PRUEFEN(bereinigt == gegenprobe::browserDekodiert(eingabe),
             "utf8Bereinigt(" + gegenprobe::zeigen(eingabe) + ") = " + gegenprobe::zeigen(bereinigt));
  VL_PRUEFEN(vl::utf8Bereinigt(bereinigt) == bereinigt, "nicht stabil: " + gegenprobe::zeigen(eingabe));

  const std::string name = vl::prozentDekodiert(eingabe);
  VL_PRUEFEN(gegenprobe::gueltigesUtf8(name), "prozentDekodiert(" + gegenprobe::zeigen(eingabe) + ")");
  VL_PRUEFEN(name == gegenprobe::browserDekodiert(gegenprobe::prozentRoh(eingabe)),
             "prozentDekodiert(" + gegenprobe::zeigen(eingabe) + ") = " + gegenprobe::zeigen(name));

  // Ganz kodiert kommt jede Bytefolge wieder heraus, ungültiges UTF-8 bereinigt.
  VL_PRUEFEN(vl::prozentDekodiert(ganzKodiert(eingabe)) == bereinigt,
             "Rundweg über %XX: " + gegenprobe::zeigen(eingabe));
  return 0;
}
