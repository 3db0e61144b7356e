// start_argument.hpp – das Startargument, wie der Desktop es übergibt: Pfad, file://-URI oder Link.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "projektplatz.hpp"

namespace vl {

// Desktops übergeben eine lokale Datei mit %u als file://-URI (prozentkodiert, auch Bytes, die kein
// UTF-8 sind). Liefert den Pfad, den sie nennt, Byte für Byte; nichts, wenn `uri` keine file-URI mit
// leerem Host oder „localhost“ und absolutem Pfad ist oder ein Zeichen falsch kodiert.
std::optional<std::string> pfadAusDateiUri(std::string_view uri);

struct StartArgumente {
  // Die Argumente nach dem Programmnamen als Text; das Startargument als Pfad, wenn es eine file-URI ist.
  std::vector<std::string> text;
  // Der Pfad des Startarguments Byte für Byte, wenn er kein gültiges UTF-8 ist: sein Text trägt dann
  // U+FFFD und nennt keine Datei mehr.
  std::optional<std::string> rohPfad;
};

StartArgumente startArgumente(int argc, const char* const* argv);

// Was ein Aufruf verlangt. --registrieren und --abmelden wirken nur als einziges Argument: neben
// einem Projekt übergangen wie jeder andere Schalter, damit „Projekt.vl3d --abmelden“ das Projekt
// öffnet statt das Programm abzumelden. --help und -h wirken überall, wie bei Befehlszeilenprogrammen.
enum class Aufruf { fenster, hilfe, registrieren, abmelden };
Aufruf aufrufArt(int argc, const char* const* argv);

// Öffnet die Kennung des Startarguments über seinen Pfad Byte für Byte; ihr Anzeigename bleibt Text.
Projektplatz::Oeffner mitRohemStartPfad(const std::vector<std::string>& argumente, std::optional<std::string> rohPfad,
                                        Projektplatz::Oeffner oeffner);

}  // namespace vl
