// isybau_sammlung.cpp – die Austauschdateien im Strom lesen und ihre Sätze ablegen.
#include "isybau_sammlung.hpp"

#include <algorithm>

#include "dwa_lesen.hpp"

namespace vl::imp {

namespace fs = std::filesystem;
using json = nlohmann::json;

namespace {

// An absent connection becomes JSON null, which anschlussAusJson reads back as empty because null
// is not an object. Station and clock position get a key only when they are set, so a missing
// value does not return as 0.
json anschlussJson(const std::optional<AnschlussAn>& a) {
  if (!a) return nullptr;
  json j = {{"leitung", a->leitung}};
  if (a->station) j["station"] = *a->station;
  if (a->uhr) j["uhr"] = *a->uhr;
  return j;
}

// Counterpart of anschlussJson: anything that is not an object, above all the null written for an
// absent connection, gives an empty result.
std::optional<AnschlussAn> anschlussAusJson(const json& j) {
  if (!j.is_object()) return std::nullopt;
  AnschlussAn a{j.value("leitung", ""), std::nullopt, std::nullopt};
  if (j.contains("station")) a.station = j["station"].get<double>();
  if (j.contains("uhr")) a.uhr = j["uhr"].get<int>();
  return a;
}

// Writes the line that ausJson turns back into a record. Both must use the same keys:
// inspektionenVon gets its records from these lines alone, so a field added here and not there, or
// the other way round, comes back as its default.
json alsJson(const InspektionSatz& s) {
  json j = {{"haltung", s.haltung}, {"schacht", s.schacht},   {"anschluss", s.anschluss}, {"zulauf", s.zulauf},
            {"ablauf", s.ablauf},   {"richtung", s.richtung}, {"datum", s.datum},         {"uhrzeit", s.uhrzeit},
            {"werkstoff", s.werkstoff}, {"auftrag", s.auftrag}, {"film", s.film},        {"ohneStation", s.ohneStation},
            {"anschlussAn", anschlussJson(s.anschlussAn)}, {"angaben", s.angaben}};
  // Optional numbers are left out instead of written as 0, so that ausJson can tell "not given"
  // from a real value.
  if (s.laenge) j["laenge"] = *s.laenge;
  if (s.profilhoehe) j["profilhoehe"] = *s.profilhoehe;
  j["feststellungen"] = s.feststellungen;
  return j;
}

// Takes the JSON by value so that the two large parts, angaben and feststellungen, can be moved
// out instead of copied. A missing key falls back to the default named beside it.
InspektionSatz ausJson(json j) {
  InspektionSatz s;
  s.haltung = j.value("haltung", "");
  s.schacht = j.value("schacht", false);
  s.anschluss = j.value("anschluss", false);
  s.zulauf = j.value("zulauf", "");
  s.ablauf = j.value("ablauf", "");
  s.richtung = j.value("richtung", "");
  s.datum = j.value("datum", "");
  s.uhrzeit = j.value("uhrzeit", "");
  s.werkstoff = j.value("werkstoff", "");
  s.auftrag = j.value("auftrag", "");
  s.film = j.value("film", "");
  s.ohneStation = j.value("ohneStation", std::size_t{0});
  s.anschlussAn = anschlussAusJson(j["anschlussAn"]);
  s.angaben = std::move(j["angaben"]);
  if (j.contains("laenge")) s.laenge = j["laenge"].get<double>();
  if (j.contains("profilhoehe")) s.profilhoehe = j["profilhoehe"].get<double>();
  s.feststellungen = std::move(j["feststellungen"]);
  return s;
}

// Name and namespace must both match; a root "Identifikation" in a foreign namespace is refused by
// dateiLesen and gets no format from austauschFormat.
bool istIsybauWurzel(const XmlWurzel& w) {
  return w.name == "Identifikation" && (w.namensraum == kNamensraum2013 || w.namensraum == kNamensraum2017);
}

// Die Teilbäume beider Formate; ihre Namen überschneiden sich nicht.
const std::vector<std::string> kTeilbaeume = {"Version", "Admindaten", "AbwassertechnischeAnlage",
                                              "InspizierteAbwassertechnischeAnlage", "Auftraege", "Filme",
                                              "FD", "KG", "HG"};

// One message for the three ways dateiLesen refuses a file: an unknown root, a DATA root whose
// first subtree is not a usable FD, and a DATA root without any of the expected subtrees.
std::string ablehnung(const fs::path& datei) {
  return datei.string() + " ist weder eine ISYBAU-XML-Datei (Wurzel „Identifikation“ im Namensraum " +
         kNamensraum2013 + " oder " + kNamensraum2017 + ") noch eine DWA-M-150-Datei (Wurzel „DATA“ mit dem " +
         "Kopf „FD“, der in FD001 die Fassung nennt)";
}

}  // namespace

// A failure to create the intermediate file is not reported here; the stream keeps the error state
// and dateiLesen checks it before reading.
Sammlung::Sammlung(const fs::path& zwischendatei, Fortschritt fortschritt)
    : zwischenPfad_(zwischendatei), zwischen_(zwischendatei, std::ios::binary), fortschritt_(std::move(fortschritt)) {}

// Can be called for several files in turn; their records are merged into the same maps, and for
// name, version and crsHoehe the first non-empty value stays. Two callbacks drive the reading: one
// decides the format at the root, the other passes each subtree to isybauSatz or dwaSatz. Records
// stored before an error are not taken back.
Ergebnis<void> Sammlung::dateiLesen(const fs::path& datei) {
  if (!zwischen_) return fehler("Zwischendatei kann nicht angelegt werden: " + zwischenPfad_.string());
  if (fortschritt_) fortschritt_("Lese " + datei.string());
  std::optional<Format> format;
  bool kopfGelesen = false;
  std::string quelle = datei.filename().string();
  auto wurzel = [&](const XmlWurzel& w) -> Ergebnis<void> {
    if (istIsybauWurzel(w)) format = Format::isybau;
    else if (w.name == "DATA") format = Format::dwa;
    else return fehler(ablehnung(datei));
    return {};
  };
  // Dereferences the format, so the root callback must have accepted the file first. The header
  // found here also extends quelle, which later subtrees write into their inspections.
  auto nimm = [&](const XmlElement& teilbaum) -> Ergebnis<void> {
    if (*format == Format::dwa) {
      // Der Kopf steht vorn; ohne ihn ist es keine DWA-M-150-Datei, auch wenn die Wurzel DATA heißt.
      if (!kopfGelesen) {
        if (teilbaum.name() != "FD" || teilbaum.text("FD001").empty()) return fehler(ablehnung(datei));
        kopfGelesen = true;
        const std::string fassung = teilbaum.text("FD001");
        formate.insert("DWA-M 150 " + fassung);
        quelle += " (DWA-M 150 " + fassung + ")";
        // The first file that names a version sets it for the whole collection, while formate
        // gathers the formats of all files.
        if (version.empty()) version = fassung;
        return {};
      }
      return dwaSatz(teilbaum, quelle);
    }
    // Unlike the DWA header, the version may be missing: the subtrees are then still read, and
    // their source stays the plain file name.
    if (teilbaum.name() == "Version" && !kopfGelesen) {
      // Die Version des Dokuments steht als erstes Kind der Wurzel.
      kopfGelesen = true;
      if (version.empty()) version = teilbaum.text();
      formate.insert("ISYBAU-XML " + teilbaum.text());
      // The first four characters serve as the short form: "2013-02" gives "(ISYBAU-XML 2013)". A
      // shorter text is taken whole.
      quelle += " (ISYBAU-XML " + teilbaum.text().substr(0, 4) + ")";
      return {};
    }
    return isybauSatz(teilbaum, quelle);
  };
  auto ok = xmlStromLesen(datei, wurzel, kTeilbaeume, nimm);
  // A DATA root without any listed subtree never reaches nimm, so the missing header has to be
  // caught after reading.
  if (ok && format == Format::dwa && !kopfGelesen) return fehler(ablehnung(datei));
  if (ok && format == Format::isybau && !kopfGelesen) formate.insert("ISYBAU-XML");  // ohne Version
  return ok;
}

// Stores one ISYBAU subtree. Inspections go straight to the intermediate file, so order details
// reach an inspection only if its Auftrag was read before it.
Ergebnis<void> Sammlung::isybauSatz(const XmlElement& teilbaum, const std::string& quelle) {
  std::vector<NichtEndlich> nichtEndlich;
  // Reading fields through this element fills nichtEndlich, so nichtEndlicheMelden has to come
  // after the reading.
  const XmlElement e = teilbaum.mitMeldungen(nichtEndlich);
  const auto n = e.name();
  if (n == "Admindaten") {
    if (name.empty()) name = e.pfad({"Liegenschaft"}).text("Liegenschaftsbezeichnung");
    if (crsHoehe.empty()) crsHoehe = e.kind("Geometrie").text("CRSHoehe");
  } else if (n == "AbwassertechnischeAnlage") {
    Anlage a = anlageLesen(e);
    const std::string objekt = e.text("Objektbezeichnung");
    nichtEndlicheMelden(nichtEndlich, a.knoten ? "Knoten" : a.haltung ? "Haltung" : "Anlage", objekt);
    // Neither a node nor a pipe: the object is dropped, with a warning if the reader could name
    // its kind in sonst.
    if (a.knoten) knotenAblegen(std::move(*a.knoten));
    else if (a.haltung) haltungAblegen(std::move(*a.haltung));
    else if (!a.sonst.empty()) warnungen.push_back(a.sonst + " " + objekt + ": keine Haltung, Leitung oder kein Knoten – nicht übernommen");
  } else if (n == "Auftraege") {
    for (const auto& a : e.kinder("Auftrag")) {
      AuftragSatz satz = auftragLesen(a);
      // Unlike nodes and pipes, orders are not merged: a later one with the same identifier
      // replaces the earlier one completely.
      auftraege.insert_or_assign(satz.kennung, std::move(satz.angaben));
    }
  } else if (n == "InspizierteAbwassertechnischeAnlage") {
    Inspektion ins = inspektionLesen(e);
    const std::string objekt = e.text("Objektbezeichnung");
    nichtEndlicheMelden(nichtEndlich, "Inspektion", objekt);
    if (!ins.satz) {
      warnungen.push_back(ins.sonst + " " + objekt + ": weder Rohr- noch Schachtinspektion – nicht übernommen");
      return {};
    }
    // Set before the order's details are merged, so that a "quelle" key there cannot replace the
    // source file.
    ins.satz->angaben["quelle"] = quelle;
    // The order's details fill gaps only; what the inspection states itself stays.
    if (const auto a = auftraege.find(ins.satz->auftrag); a != auftraege.end())
      for (const auto& [k, v] : a->second.items())
        if (!ins.satz->angaben.contains(k)) ins.satz->angaben[k] = v;
    return inspektionAblegen(std::move(*ins.satz));
  } else if (n == "Filme") {
    for (const auto& f : e.kinder("Film")) {
      filme.push_back(filmLesen(f));
      nichtEndlicheMelden(nichtEndlich, "Film", f.text("Filmname"));
      // The list is shared by all films of the subtree. Without clearing it, one film's findings
      // would be reported again under the next film's name.
      nichtEndlich.clear();
    }
  }
  return {};
}

// Stores a KG as a node and other subtrees as a pipe, together with the inspections nested inside.
// The master data go first: inspektionAblegen looks the pipe up and would otherwise list it in
// nurInspiziert.
Ergebnis<void> Sammlung::dwaSatz(const XmlElement& teilbaum, const std::string& quelle) {
  std::vector<NichtEndlich> nichtEndlich;
  const XmlElement e = teilbaum.mitMeldungen(nichtEndlich);
  DwaObjekt o = teilbaum.name() == "KG" ? dwaKnotenLesen(e) : dwaHaltungLesen(e);
  nichtEndlicheMelden(nichtEndlich, o.art, o.name);
  if (crsHoehe.empty()) crsHoehe = o.crsHoehe;
  warnungen.insert(warnungen.end(), o.warnungen.begin(), o.warnungen.end());
  if (o.knoten) knotenAblegen(std::move(*o.knoten));
  if (o.haltung) haltungAblegen(std::move(*o.haltung));
  for (auto& ins : o.inspektionen) {
    ins.angaben["quelle"] = quelle;
    // DWA-M 150 nennt den Film in der Inspektion; seine Zeiten sind schon Sekunden.
    if (!ins.film.empty()) {
      // The size of filme before the append is the index the new film will get: with three films
      // stored, a new name is given 3 and then lands at position 3. A known name keeps its index.
      // This holds as long as filme only grows at its end.
      auto [platz, neu] = dwaFilmIndex_.try_emplace(ins.film, filme.size());
      if (neu) filme.push_back(FilmSatz{.name = ins.film});
      // Must come before the inspection is moved away below. The code is "3" for a manhole, "2"
      // for a connection pipe and "1" for any other pipe.
      filme[platz->second].objekte.push_back({ins.haltung, ins.schacht ? "3" : ins.anschluss ? "2" : "1", ins.richtung});
    }
    if (auto ok = inspektionAblegen(std::move(ins)); !ok) return ok;
  }
  return {};
}

namespace {

// For optional values: what counts is whether a value is present, so an existing 0 is kept.
template <class T>
void ergaenzen(T& alt, const T& neu) {
  if (!alt) alt = neu;
}

// Strings need their own overload, since they have no test for emptiness through the ! operator.
void ergaenzen(std::string& alt, const std::string& neu) {
  if (alt.empty()) alt = neu;
}

}  // namespace

// Ein Objekt kann mehrmals kommen (Stammdaten in einer Datei, Zustandsdaten mit einer knappen
// Wiederholung in einer anderen; DWA-M 150 wiederholt den Satz oft je Inspektion): ein späterer Satz
// ergänzt, was fehlt, und nimmt dem früheren nichts.
void Sammlung::knotenAblegen(KnotenSatz k) {
  if (crsLage.empty()) crsLage = k.crsLage;
  const std::string n = k.name;
  // k is copied into the map, not moved, because the merge below still needs it when the name
  // already exists.
  auto [platz, neu] = knoten.try_emplace(n, k);
  if (neu) {
    knotenFolge.push_back(n);
    return;
  }
  KnotenSatz& a = platz->second;
  a.schacht = a.schacht || k.schacht;
  // Points are taken whole: a cover already present without a height does not get one from a later
  // record. Pointers are used because the elements of the braced list are copies.
  for (auto [alt, dazu] : {std::pair{&a.deckel, &k.deckel}, {&a.sohle, &k.sohle}, {&a.sonst, &k.sonst}}) ergaenzen(*alt, *dazu);
  for (auto [alt, dazu] : {std::pair{&a.tiefe, &k.tiefe}, {&a.radius, &k.radius}, {&a.radiusVerworfen, &k.radiusVerworfen}})
    ergaenzen(*alt, *dazu);
  ergaenzen(a.crsLage, k.crsLage);
  ergaenzen(a.art, k.art);
}

// Same scheme as knotenAblegen: the first record fixes the place in haltungsFolge, later ones fill
// gaps.
void Sammlung::haltungAblegen(HaltungSatz h) {
  if (crsLage.empty()) crsLage = h.crsLage;
  const std::string n = h.name;
  auto [platz, neu] = haltungen.try_emplace(n, h);
  if (neu) {
    haltungsFolge.push_back(n);
    return;
  }
  HaltungSatz& a = platz->second;
  for (auto [alt, dazu] : {std::pair{&a.zulauf, &h.zulauf}, {&a.ablauf, &h.ablauf}, {&a.werkstoff, &h.werkstoff}, {&a.crsLage, &h.crsLage}})
    ergaenzen(*alt, *dazu);
  for (auto [alt, dazu] : {std::pair{&a.sohleZulauf, &h.sohleZulauf}, {&a.sohleAblauf, &h.sohleAblauf}, {&a.laenge, &h.laenge},
                           {&a.profilhoehe, &h.profilhoehe}})
    ergaenzen(*alt, *dazu);
  // A line needs two points. A shorter geometry is replaced as a whole, so points of two records
  // are never mixed.
  if (a.geometrie.size() < 2) a.geometrie = h.geometrie;
  a.anschluss = a.anschluss || h.anschluss;
  ergaenzen(a.anschlussAn, h.anschlussAn);
  // Here the key decides, not the value: an entry that exists but is empty also keeps out the
  // later one.
  for (const auto& [feld, wert] : h.stammdaten.items())
    if (!a.stammdaten.contains(feld)) a.stammdaten[feld] = wert;
}

// Ein Satz je Objekt: jedes Feld einmal, mit seinem ersten Text und wie oft es vorkam.
void Sammlung::nichtEndlicheMelden(const std::vector<NichtEndlich>& felder, std::string_view art,
                                   const std::string& objekt) {
  if (felder.empty()) return;
  // Pointers into felder, in order of first occurrence. Three hits in a field whose first text was
  // "NaN" become one entry with "(3-mal)".
  std::vector<std::pair<const NichtEndlich*, std::size_t>> je;
  for (const auto& f : felder) {
    auto it = std::find_if(je.begin(), je.end(), [&](const auto& p) { return p.first->feld == f.feld; });
    if (it == je.end()) je.emplace_back(&f, 1);
    else ++it->second;
  }
  std::string text;
  for (const auto& [f, anzahl] : je)
    text += (text.empty() ? "" : ", ") + f->feld + " „" + f->text + "“" +
            (anzahl > 1 ? " (" + std::to_string(anzahl) + "-mal)" : "");
  warnungen.push_back(std::string(art) + " " + objekt + ": keine endliche Zahl in " + text + " – als fehlend behandelt");
}

// Appends the inspection as one line to the intermediate file and keeps only its position and sort
// keys in memory. The write is checked before the reference is stored, so that a reported failure
// leaves no entry behind.
Ergebnis<void> Sammlung::inspektionAblegen(InspektionSatz satz) {
  gelesenFeststellungen += satz.feststellungen.size();
  const std::string zeile = alsJson(satz).dump() + "\n";
  zwischen_.write(zeile.data(), static_cast<std::streamsize>(zeile.size()));
  if (!zwischen_) return fehler("Schreibfehler in der Zwischendatei " + zwischenPfad_.string());
  auto& liste = (satz.schacht ? schachtInspektionen : inspektionen)[satz.haltung];
  // The empty list marks the first inspection of this name, so a pipe is noted once. The lookup
  // sees only the pipes stored up to this point.
  if (!satz.schacht && liste.empty() && !haltungen.contains(satz.haltung)) nurInspiziert.push_back(satz.haltung);
  // The offset is the size before this line, the length includes the line break. If the first line
  // has 500 bytes, it gets 0 and 500, and the next one starts at 500.
  liste.push_back({zwischenGroesse_, zeile.size(), satz.datum, satz.uhrzeit});
  zwischenGroesse_ += zeile.size();
  // One message even if a single inspection crosses several steps: at 250000 findings the next
  // threshold moves from 100000 to 300000.
  if (fortschritt_ && gelesenFeststellungen >= naechsteMeldung_) {
    fortschritt_("… " + std::to_string(gelesenFeststellungen) + " Feststellungen gelesen");
    while (naechsteMeldung_ <= gelesenFeststellungen) naechsteMeldung_ += 100000;
  }
  return {};
}

// Call after the last file and before inspektionenVon, which opens the file anew: buffered lines
// may reach the disk only on closing, and a full disk may show only then.
Ergebnis<void> Sammlung::zwischendateiSchliessen() {
  zwischen_.close();
  if (zwischen_.fail()) return fehler("Schreibfehler in der Zwischendatei " + zwischenPfad_.string());
  return {};
}

// An object without inspections gives an empty list, not an error. The order is settled on the
// references in memory; only then are the lines read.
Ergebnis<std::vector<InspektionSatz>> Sammlung::inspektionenVon(const std::string& objekt, bool schacht) {
  std::vector<InspektionSatz> alle;
  const auto& verzeichnis = schacht ? schachtInspektionen : inspektionen;
  const auto it = verzeichnis.find(objekt);
  if (it == verzeichnis.end()) return alle;
  std::vector<Verweis> folge = it->second;
  std::stable_sort(folge.begin(), folge.end(), [](const Verweis& a, const Verweis& b) {
    // Dates are compared as text, which follows time only if the year comes first. "2015-03-02",
    // "" and "2019-06-11" come out as 2019, 2015 and the undated one.
    if (a.datum.empty() != b.datum.empty()) return !a.datum.empty();
    return a.datum != b.datum ? a.datum > b.datum : a.uhrzeit > b.uhrzeit;
  });
  std::ifstream ein(zwischenPfad_, std::ios::binary);
  for (const auto& v : folge) {
    std::string zeile(v.laenge, '\0');
    ein.seekg(static_cast<std::streamoff>(v.offset));
    ein.read(zeile.data(), static_cast<std::streamsize>(zeile.size()));
    // Checked before parsing, because a short read would leave the rest of the buffer filled with
    // zero bytes.
    if (!ein) return fehler("Lesefehler in der Zwischendatei " + zwischenPfad_.string());
    alle.push_back(ausJson(json::parse(zeile)));
  }
  return alle;
}

// The answer travels in format, not in the result of the reading: the empty errors merely stop the
// parser. A file that cannot be read, or is broken before the decision, therefore has no format;
// damage further on goes unnoticed here.
std::optional<Format> austauschFormat(const fs::path& datei) {
  std::optional<Format> format;
  bool dwaWurzel = false;
  // Wurzel und (bei DWA-M 150) der Kopf entscheiden; danach bricht das Lesen mit Absicht ab.
  (void)xmlStromLesen(
      datei,
      [&](const XmlWurzel& w) -> Ergebnis<void> {
        if (istIsybauWurzel(w)) {
          format = Format::isybau;
          return fehler("");
        }
        dwaWurzel = w.name == "DATA";
        return dwaWurzel ? Ergebnis<void>{} : fehler("");
      },
      {"FD", "KG", "HG"},
      [&](const XmlElement& e) -> Ergebnis<void> {
        // The first of the listed subtrees decides, as in dateiLesen: a KG ahead of the FD means
        // no format.
        if (dwaWurzel && e.name() == "FD" && !e.text("FD001").empty()) format = Format::dwa;
        return fehler("");
      });
  return format;
}

}  // namespace vl::imp
