// bereich.hpp – Auswertung des Range-Kopfes einer Eintragsanfrage.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace vl {

inline constexpr std::uint64_t kFensterGeschlossen = 33554432;  // 32 MiB
inline constexpr std::uint64_t kFensterOffen = 4194304;         // 4 MiB

struct Bereich {
  std::uint64_t erstes;
  std::uint64_t letztes;  // einschließlich
};

// Bytes gehen höchstens ein Fenster weit am Stück hinaus (der Client liest weiter); eine
// Prüfsumme dagegen gilt genau dem angefragten Bereich.
enum class Fenster { kuerzen, ganz };

// Nur der erste Bereich einer Liste zählt. Ein leeres Optional heißt 416.
// Mit Fenster::kuerzen ist das Ergebnis auf das Fenster der Form gekürzt.
std::optional<Bereich> bereichLesen(std::string_view kopf, std::uint64_t groesse,
                                    Fenster fenster = Fenster::kuerzen);

// Vorzeichenlose Dezimalzahl mit höchstens einem führenden „+“, ohne Überlauf.
std::optional<std::uint64_t> dezimalLesen(std::string_view text);

// Gesamtgröße aus dem Content-Range-Kopf einer Antwort („bytes 0-0/1234“): der
// Text nach dem letzten „/“ (ohne „/“ der ganze Wert), getrimmt, als Dezimalzahl.
// „*“ oder anderer Text ergibt kein Ergebnis.
std::optional<std::uint64_t> gesamtAusContentRange(std::string_view wert);

}  // namespace vl
