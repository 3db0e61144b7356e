// sammlung_pruefen.hpp – was nach dem Lesen einer beliebigen Austauschdatei für die Sammlung gelten muss;
// von den Fuzz-Zielen beider Leser geteilt.
#pragma once

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "isybau_sammlung.hpp"

namespace vl::fuzz {

namespace fs = std::filesystem;

// Stores one fuzz input as a file, lets imp::Sammlung read it and ends the process as soon as an
// accepted collection breaks a rule. sammlungPruefen drives the run: a rejected file only has its
// message checked, while an accepted one has its inspections fetched back per object, first pipes,
// then manholes, and their findings handed to feststellungPruefen. Violations end in verletzt,
// whose abort the fuzzer records as a crash. The work folder and its fixed file names are shared
// by successive calls in a process, so calls must not overlap.
[[noreturn]] inline void verletzt(const std::string& was) {
  std::fprintf(stderr, "Prüfung verletzt: %s\n", was.c_str());
  std::abort();
}

// The static lambda runs once per process, so later calls get the same folder. mkdtemp overwrites
// the X characters in place, which is why vorlage is a mutable string.
inline const fs::path& arbeitsOrdner() {
  static const fs::path o = [] {
    std::string vorlage = (fs::temp_directory_path() / "vl-sammlung-fuzz-XXXXXX").string();
    if (!::mkdtemp(vorlage.data())) std::abort();
    return fs::path(vorlage);
  }();
  return o;
}

// The type test has to come first: get<int> on a string would throw instead of yielding false.
inline bool istUhr(const nlohmann::json& h) { return h.is_number_integer() && h.get<int>() >= 1 && h.get<int>() <= 12; }

// Eine Feststellung, wie die Leser sie ablegen: Zahl als Station (Rohr) oder Tiefe (Schacht, darf
// fehlen), Texte, Uhr 1…12, Klasse A/B/C passend zur Zustandsklasse 0…5, Streckenmarken aufgelöst.
inline void feststellungPruefen(const nlohmann::json& f, bool schacht) {
  const char* lage = schacht ? "tiefe" : "station";
  // contains guards f[lage], since operator[] on a const json requires the key to exist. A manhole
  // may omit its depth, but a depth present as null still fails.
  if (!f.is_object() || (!schacht && !f.contains(lage)) || (f.contains(lage) && !f[lage].is_number()))
    verletzt("Lage keine Zahl: " + f.dump());
  if (!f.contains("code") || !f["code"].is_string() || !f.contains("text") || !f["text"].is_string())
    verletzt("Kode oder Text kein Text: " + f.dump());
  if (f.contains("uhr")) {
    const auto& u = f["uhr"];
    // One or two positions are allowed: [12] and [9, 3] pass, [] and [1, 2, 3] do not.
    if (!u.is_array() || u.empty() || u.size() > 2) verletzt("Uhr: " + f.dump());
    for (const auto& h : u)
      if (!istUhr(h)) verletzt("Uhrzeit außerhalb 1…12: " + f.dump());
  }
  if (f.contains("klasse") && f["klasse"] != "A" && f["klasse"] != "B" && f["klasse"] != "C")
    verletzt("Klasse: " + f.dump());
  if (f.contains("zustandsklasse") && !(f["zustandsklasse"].is_number_integer() && f["zustandsklasse"].get<int>() >= 0 &&
                                        f["zustandsklasse"].get<int>() <= 5))
    verletzt("Zustandsklasse: " + f.dump());
  // The rule runs one way: a zustandsklasse without a klasse is accepted.
  if (f.contains("klasse") && !f.contains("zustandsklasse")) verletzt("Klasse ohne Zustandsklasse: " + f.dump());
  if (f.contains("_strecke") || f.contains("_streckeNr")) verletzt("Streckenmarke übrig: " + f.dump());
  // Negating >= 0 also catches NaN, which a plain < 0 would let through.
  if (f.contains("_sekunden") && !(f["_sekunden"].is_number() && f["_sekunden"].get<double>() >= 0))
    verletzt("Filmzeit: " + f.dump());
  if (f.contains("_timecode")) {
    if (!f["_timecode"].is_string()) verletzt("Timecode kein Text: " + f.dump());
    // A text that yields no frame is accepted; only a frame that was found must lead to a time of
    // zero or more.
    const auto frame = imp::timecodeFrame(f["_timecode"].get<std::string>(), 25);
    if (frame && imp::filmSekunden(imp::FilmSatz{}, *frame) < 0) verletzt("negative Zeit: " + f.dump());
  }
}

// Liest die Eingabe als Datei; gibt die Sammlung zurück, wenn sie angenommen wurde.
inline bool sammlungPruefen(const std::uint8_t* daten, std::size_t laenge) {
  const fs::path xml = arbeitsOrdner() / "eingabe.xml";
  {
    // The inner block closes the stream, so the bytes are flushed before dateiLesen opens the
    // file. trunc removes the tail of a longer earlier input.
    std::ofstream aus(xml, std::ios::binary | std::ios::trunc);
    aus.write(reinterpret_cast<const char*>(daten), static_cast<std::streamsize>(laenge));
  }
  imp::Sammlung s(arbeitsOrdner() / "zwischen.jsonl", {});
  const auto ok = s.dateiLesen(xml);
  if (!ok) {
    if (!ok.error().starts_with(xml.string() + " ist ")) verletzt("unbekannte Meldung: " + ok.error());
    return false;
  }
  if (!s.zwischendateiSchliessen()) verletzt("Zwischendatei nicht geschlossen");
  for (const bool schacht : {false, true}) {
    for (const auto& [objekt, verweise] : schacht ? s.schachtInspektionen : s.inspektionen) {
      const auto alle = s.inspektionenVon(objekt, schacht);
      if (!alle || alle->size() != verweise.size()) verletzt("abgelegte Inspektionen nicht lesbar: " + objekt);
      // Comparing neighbours is enough for the whole list: "2021", "2019", "" passes, "" before
      // "2019" fails, and equal dates pass.
      for (std::size_t i = 0; i < alle->size(); ++i) {
        const auto& ins = (*alle)[i];
        if (ins.haltung != objekt || ins.schacht != schacht) verletzt("falsche Inspektion für " + objekt);
        // Jüngste zuerst: ein Datum folgt nie einem späteren, keins folgt nie einem ohne.
        if (i > 0 && !ins.datum.empty() && ((*alle)[i - 1].datum.empty() || (*alle)[i - 1].datum < ins.datum))
          verletzt("Reihenfolge der Inspektionen von " + objekt);
        for (const auto& f : ins.feststellungen) feststellungPruefen(f, schacht);
      }
    }
  }
  for (const auto& f : s.filme)
    if (f.fps <= 0) verletzt("Bilder je Sekunde ≤ 0 im Film " + f.name);
  // Ein Radius aus den Maßen ist plausibel oder verworfen, nie beides.
  for (const auto& [name, k] : s.knoten) {
    // Both limits are inclusive, and the negated range also rejects NaN.
    if (k.radius && !(*k.radius >= imp::kSchachtRadiusMin && *k.radius <= imp::kSchachtRadiusMax))
      verletzt("unplausibler Radius im Knoten " + name);
    if (k.radius && k.radiusVerworfen) verletzt("Radius übernommen und verworfen im Knoten " + name);
  }
  for (const auto& w : s.warnungen)
    if (!w.ends_with(" – als fehlend behandelt") && !w.ends_with(" – nicht übernommen") &&
        !w.ends_with(" – ohne Datum übernommen"))
      verletzt("unbekannte Warnung: " + w);
  return true;
}

}  // namespace vl::fuzz
