// isybau_import.cpp – von den Austauschdateien zur Projektdatei: lesen, Lage bilden, project.json schreiben, packen.
#include "isybau_import.hpp"

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <set>

#include "feststellung.hpp"
#include "import_inspektion.hpp"
#include "import_medien.hpp"
#include "isybau_kodes.hpp"
#include "isybau_netz.hpp"
#include "isybau_sammlung.hpp"
#include "lesedienst.hpp"
#include "medien_suche.hpp"
#include "plausibel.hpp"
#include "projekt_packen.hpp"
#include "xml_strom.hpp"

namespace vl::imp {

namespace fs = std::filesystem;
using json = nlohmann::json;

namespace {

// Arbeitsordner für Zwischendatei, gewandelte Filme und den zu packenden Projektordner; wird immer entfernt.
class Arbeitsordner {
 public:
  // mkdtemp replaces the X characters in the string's own buffer, so after the call vorlage holds
  // the real folder name. pfad_ is set only once that folder exists. If creating the project
  // folder then fails, the destructor still removes the outer one.
  Ergebnis<void> anlegen() {
    std::string vorlage = (fs::temp_directory_path() / "vl-import-XXXXXX").string();
    if (!::mkdtemp(vorlage.data())) return fehler("Arbeitsordner kann nicht angelegt werden: " + vorlage);
    pfad_ = vorlage;
    std::error_code ec;
    fs::create_directories(projekt(), ec);
    if (ec) return fehler("Arbeitsordner kann nicht angelegt werden: " + projekt().string());
    return {};
  }
  // The error_code overload reports file system errors instead of throwing them, which matters in
  // a destructor. An empty pfad_ means anlegen never made a folder, so there is nothing to remove.
  ~Arbeitsordner() {
    std::error_code ec;
    if (!pfad_.empty()) fs::remove_all(pfad_, ec);
  }
  fs::path projekt() const { return pfad_ / "projekt"; }
  fs::path filme() const { return pfad_ / "filme"; }
  fs::path zwischendatei() const { return pfad_ / "inspektionen.jsonl"; }

 private:
  fs::path pfad_;
};

// Radius eines Schachts ohne brauchbare Maße, m.
constexpr double kStandardRadius = 0.5;

// Nahe am Rand von double liefe x / stufe über; dann bleibt x, wie es ist.
double gerundet(double x, double stufe) {
  // For example, 1.2346 with a step of 0.001 becomes 1234.6 steps, rounds to 1235 and returns as
  // 1.235. std::round takes halves away from zero.
  const double stufen = x / stufe;
  return std::isfinite(stufen) ? std::round(stufen) * stufe : x;
}

// Eine Leitung, so weit sie ohne ihre Inspektionen feststeht.
struct Leitung {
  std::string id;
  std::vector<Punkt> achse;  // vom Zulauf zum Ablauf
  // Points into the haltungen of the Sammlung, so those entries must stay in place as long as the
  // Leitung is used. It is null for a pipe known only from inspection data.
  const HaltungSatz* stamm = nullptr;
  bool anschluss = false;
  std::optional<AnschlussAn> anschlussAn;
};

std::string objektArt(bool anschluss) { return anschluss ? "Anschlussleitung " : "Haltung "; }

class Import {
 public:
  explicit Import(const ImportOptionen& o) : o_(o) {}

  // The steps depend on each other: the origin must be fixed before axes are built, and the axes
  // decide which films are packed and what project.json contains. Each failing step returns at
  // once, and the member arbeit_ clears the work folder when the Import is destroyed.
  Ergebnis<ImportBericht> ausfuehren() {
    if (o_.xmlDateien.empty()) return fehler("Keine Austauschdatei angegeben");
    // Auch über einen Verweis oder eine andere Schreibweise des Pfades: das Packen ersetzte die Eingabe.
    for (const auto& d : o_.xmlDateien)
      if (std::error_code ec; fs::equivalent(o_.ziel, d, ec))
        return fehler("Das Ziel " + o_.ziel.string() + " ist die Eingabe " + d.string() +
                      " – sie würde überschrieben; bitte ein anderes Ziel wählen");
    if (auto ok = arbeit_.anlegen(); !ok) return fehler(ok.error());
    // Receives a path inside the work folder, so anlegen must have succeeded before.
    Sammlung s(arbeit_.zwischendatei(), o_.fortschritt);
    for (const auto& d : o_.xmlDateien)
      if (auto ok = s.dateiLesen(d); !ok) return fehler(ok.error());
    // Comes before the first inspektionenVon call, which leitungenBilden makes for pipes without
    // master data.
    if (auto ok = s.zwischendateiSchliessen(); !ok) return fehler(ok.error());
    // This assignment replaces the whole list, so no call to warnen may come before it or its text
    // would be lost.
    bericht_.warnungen = std::move(s.warnungen);
    // Runs before the origin and the axes are computed, so that removed values influence neither
    // of them.
    for (auto& w : unplausiblesEntfernen(s.knoten, s.haltungen)) warnen(std::move(w));
    if (o_.medienOrdner) suche_.emplace(*o_.medienOrdner, MedienGrenzen{o_.medienTiefe, {}});
    // medien_ gets a pointer to the object inside suche_, or null without a media folder. suche_
    // must therefore be filled first and not be replaced afterwards. It is also declared before
    // medien_, so it is destroyed after it.
    medien_.emplace(arbeit_.projekt(), arbeit_.filme(), suche_ ? &*suche_ : nullptr, o_.fortschritt,
                    [this](const std::string& w) { warnen(w); });

    ursprungFestlegen(s);
    auto leitungen = leitungenBilden(s);
    if (leitungen.empty())
      return fehler("Keine Haltung mit Lage in den Austauschdaten (weder Kantengeometrie noch Schächte mit "
                    "Koordinaten) – es gibt nichts zu zeigen");
    std::set<std::string> uebernommen;
    for (const auto& l : leitungen) uebernommen.insert(l.id);
    const FilmZuordnung filme(s.filme);
    // The callback tells by name whether an object reaches the project: a shaft needs coordinates,
    // a pipe must be among those in leitungen. Films are handled before project.json is written,
    // because filme and medien_ are both used again for the inspection entries.
    medien_->filmePacken(s.filme, [&](const FilmSatz& f) {
      return filme.zeigt(f, [&](const std::string& name, bool schacht) {
        return schacht ? schachtMitLage(s, name) : uebernommen.contains(name);
      });
    });
    if (auto ok = projektSchreiben(s, leitungen, filme); !ok) return fehler(ok.error());
    if (o_.fortschritt) o_.fortschritt("Packe " + o_.ziel.string());
    // Everything up to here was written to the work folder; this is the step that produces the
    // target file, so an earlier error leaves the target as it was.
    if (auto ok = projektPacken(arbeit_.projekt(), o_.ziel, {}); !ok) return fehler(ok.error());
    // The media figures are read only now, since projektSchreiben also passes medien_ to
    // inspektionEintrag for each inspection it writes.
    bericht_.fotos = medien_->fotos;
    bericht_.filme = medien_->filme;
    bericht_.nachzuholen = medien_->nachzuholen;
    if (!o_.medienOrdner && (medien_->fotoVerweise > 0 || !s.filme.empty()))
      bericht_.warnungen.push_back("Kein Medienordner angegeben: " + std::to_string(medien_->fotoVerweise) +
                                   " Fotos und " + std::to_string(s.filme.size()) + " Filme nicht gesucht");
    return bericht_;
  }

 private:
  void warnen(std::string text) { bericht_.warnungen.push_back(std::move(text)); }

  // Gathers positions from nodes and pipe geometry, plus cover and invert heights, and lets
  // ursprungWaehlen derive one origin from them. Missing values are simply left out of the lists.
  void ursprungFestlegen(const Sammlung& s) {
    std::vector<LandPunkt> punkte;
    std::vector<double> deckel, sohlen;
    for (const auto& [n, k] : s.knoten) {
      if (const auto* p = k.lage()) punkte.push_back(*p);
      if (k.deckel && k.deckel->hoehe) deckel.push_back(*k.deckel->hoehe);
      if (auto z = knotenSohle(k)) sohlen.push_back(*z);
    }
    for (const auto& [n, h] : s.haltungen) {
      punkte.insert(punkte.end(), h.geometrie.begin(), h.geometrie.end());
      for (const auto& z : {h.sohleZulauf, h.sohleAblauf})
        if (z) sohlen.push_back(*z);
    }
    ursprung_ = ursprungWaehlen(punkte, deckel, sohlen);
    // The assignment above replaces the whole Ursprung, so the reference systems are filled in
    // after it, and text() is called last to see them.
    ursprung_.crsLage = s.crsLage;
    ursprung_.crsHoehe = s.crsHoehe;
    bericht_.ursprung = ursprung_.text();
  }

  const KnotenSatz* knoten(const Sammlung& s, const std::string& name) const {
    const auto it = s.knoten.find(name);
    return it == s.knoten.end() ? nullptr : &it->second;
  }

  // The same three conditions decide in schaechteJson whether a shaft is written. Keep both in
  // step, or films and warnings will no longer match the shafts in the project.
  bool schachtMitLage(const Sammlung& s, const std::string& name) const {
    const KnotenSatz* k = knoten(s, name);
    return k && k->schacht && k->lage();
  }

  // Works in two passes. The first builds an axis for each pipe that has a position of its own and
  // sets aside connections that know just one node and a station on another pipe. The second
  // places those on the axes already built. Pipes that fit neither way are reported through
  // ohneLage and dropped.
  std::vector<Leitung> leitungenBilden(Sammlung& s) {
    std::vector<Leitung> alle;
    struct AmRohr {
      // A connection waiting for the second pass, with its one located node; zulaufSeite says
      // whether that node is the inflow end.
      Leitung l;
      const KnotenSatz* knoten;
      bool zulaufSeite;
    };
    std::vector<AmRohr> offen;
    std::vector<std::string> namen = s.haltungsFolge;
    // Stammdaten, die erst nach den Zustandsdaten gelesen wurden, machen eine Haltung nicht doppelt.
    for (const auto& n : s.nurInspiziert)
      if (!s.haltungen.contains(n)) namen.push_back(n);
    for (const auto& name : namen) {
      const auto it = s.haltungen.find(name);
      const HaltungSatz* h = it == s.haltungen.end() ? nullptr : &it->second;
      // The braces fill the fields of Leitung in declaration order, so reordering that struct
      // changes what is set here.
      Leitung l{name, {}, h, h && h->anschluss, h ? h->anschlussAn : std::nullopt};
      std::string zu = h ? h->zulauf : "", ab = h ? h->ablauf : "";
      if (!h) {
        // Nur Zustandsdaten: die Knoten nennt die jüngste Inspektion selbst.
        auto ins = s.inspektionenVon(name, false);
        if (ins && !ins->empty()) {
          zu = ins->front().zulauf, ab = ins->front().ablauf;
          l.anschluss = ins->front().anschluss;
          l.anschlussAn = ins->front().anschlussAn;
        }
      }
      const auto land = achseImLand(h ? h->geometrie : std::vector<LandPunkt>{}, knoten(s, zu), knoten(s, ab),
                                    h ? h->sohleZulauf : std::nullopt, h ? h->sohleAblauf : std::nullopt,
                                    ursprung_.hoehe - 2.0);
      if (!land) {
        // Eine Anschlussleitung mit einem Knoten, die sagt, wo sie an ihre Haltung kommt, wird später dort angesetzt.
        const KnotenSatz* eins = knoten(s, zu) && knoten(s, zu)->lage() ? knoten(s, zu)
                                 : knoten(s, ab) && knoten(s, ab)->lage() ? knoten(s, ab) : nullptr;
        if (l.anschluss && l.anschlussAn && l.anschlussAn->station && eins) {
          // Deferred because the pipe it joins may come later in namen and have no axis yet. If
          // both nodes were located but still gave no axis, the inflow node is preferred.
          offen.push_back({std::move(l), eins, eins == knoten(s, zu)});
          continue;
        }
        ohneLage(s, l);
        continue;
      }
      for (const auto& p : *land) {
        // Converts to project coordinates and rounds to millimetres. The dereferences rely on
        // achseImLand returning points with all three values set.
        const Punkt q = ursprung_.lokal(*p.rechts, *p.hoch, *p.hoehe);
        l.achse.push_back({gerundet(q[0], 0.001), gerundet(q[1], 0.001), gerundet(q[2], 0.001)});
      }
      // Tiefste angeschlossene Sohle je Knoten, für Schächte ohne eigene Höhe.
      for (const auto& [k, z] : {std::pair{zu, l.achse.front()[2]}, std::pair{ab, l.achse.back()[2]}}) {
        // emplace keeps the first height for a node and the next line lowers it if needed: pipes
        // ending at -1.20 and -1.85 leave -1.85. Front belongs to zu and back to ab because the
        // axis still runs from inflow to outflow; leitungJson reverses it only later.
        auto [pos, neu] = tiefsteSohle_.emplace(k, z);
        if (!neu) pos->second = std::min(pos->second, z);
      }
      alle.push_back(std::move(l));
    }
    for (auto& [l, k, zulaufSeite] : offen) {
      // Searches alle, which also grows in this loop, so a connection can be attached to another
      // deferred one placed before it.
      const auto haltung = std::find_if(alle.begin(), alle.end(), [&](const Leitung& x) { return x.id == l.anschlussAn->leitung; });
      if (haltung == alle.end()) {
        ohneLage(s, l);
        continue;
      }
      // The station counts from the inflow, so this must use the axis before leitungJson may turn
      // it round.
      const Punkt p = punktAufAchse(haltung->achse, *l.anschlussAn->station);
      const LandPunkt& q = *k->lage();
      const auto sohle = knotenSohle(*k);
      // Without an invert the node takes the height of the connection point, which makes the pipe
      // level. ursprung_.hoehe is added because lokal works on absolute heights: -1.50 with an
      // origin at 100 is passed as 98.50.
      const Punkt kl = ursprung_.lokal(*q.rechts, *q.hoch, sohle ? *sohle : p[2] + ursprung_.hoehe);
      const Punkt knotenPunkt = {gerundet(kl[0], 0.001), gerundet(kl[1], 0.001), gerundet(kl[2], 0.001)};
      // Keeps the rule that an axis runs from inflow to outflow, whichever end the known node is
      // on.
      l.achse = zulaufSeite ? std::vector<Punkt>{knotenPunkt, p} : std::vector<Punkt>{p, knotenPunkt};
      warnen(objektArt(true) + l.id + ": Lage aus Knoten " + k->name + " und Station " +
             kommaZahl("%.2f m", *l.anschlussAn->station) + " an " + haltung->id);
      // push_back may reallocate alle and invalidate the iterator haltung, so its last use is in
      // the warning above.
      alle.push_back(std::move(l));
    }
    return alle;
  }

  // Der Punkt bei `station` Metern entlang der Achse (vom Zulauf), am Ende festgehalten.
  static Punkt punktAufAchse(const std::vector<Punkt>& achse, double station) {
    // Distance is measured in plan, from x and y alone, while the height is interpolated along
    // with them. On (0,0,0), (10,0,-0.1), (10,10,-0.3) a station of 15 leaves 5 for the second
    // segment, so t is 0.5 and the point is (10,5,-0.2). Negative stations count as 0, zero-length
    // segments are passed over, and a station past the end gives the last point. The axis must not
    // be empty.
    double rest = std::max(0.0, station);
    for (std::size_t i = 1; i < achse.size(); ++i) {
      const double l = std::hypot(achse[i][0] - achse[i - 1][0], achse[i][1] - achse[i - 1][1]);
      if (rest <= l && l > 0) {
        const double t = rest / l;
        Punkt p;
        for (int k = 0; k < 3; ++k) p[k] = gerundet(achse[i - 1][k] + t * (achse[i][k] - achse[i - 1][k]), 0.001);
        return p;
      }
      rest -= l;
    }
    return achse.back();
  }

  void ohneLage(const Sammlung& s, const Leitung& l) {
    // Looks up with find so that a pipe without inspections gets no new entry; the count tells the
    // reader how many inspections go missing with it.
    const auto n = s.inspektionen.find(l.id);
    const std::size_t anzahl = n == s.inspektionen.end() ? 0 : n->second.size();
    warnen(objektArt(l.anschluss) + l.id + ": keine Lage (weder eigene Geometrie noch Koordinaten beider Knoten) – " +
           "nicht übernommen" +
           (anzahl == 0 ? "" : anzahl == 1 ? " (1 Inspektion)" : " (" + std::to_string(anzahl) + " Inspektionen)"));
  }

  // Builds the entry for one pipe and may reverse l.achse in place, so it must run just once per
  // pipe. Master data take precedence over the youngest inspection for diameter and material.
  Ergebnis<json> leitungJson(Sammlung& s, Leitung& l, const FilmZuordnung& filme) {
    auto alle = s.inspektionenVon(l.id, false);
    if (!alle) return fehler(alle.error());
    // The list starts with the youngest inspection. The pointer refers into alle and is valid only
    // while that list stays unchanged.
    const InspektionSatz* neu = alle->empty() ? nullptr : &alle->front();
    json j = json::object();
    j["id"] = l.id;
    if (l.anschluss) j["art"] = "anschluss";
    if (l.anschlussAn) {
      json a = {{"leitung", l.anschlussAn->leitung}};
      if (l.anschlussAn->station) a["station"] = *l.anschlussAn->station;
      if (l.anschlussAn->uhr) a["uhr"] = uhrStunde(*l.anschlussAn->uhr);
      j["anschlussAn"] = a;
    }
    // Die Achse beginnt am Start der jüngsten Inspektion: „U“ beginnt am unteren Ende, gegen den Fluss.
    const bool gegen = neu && neu->richtung == "U";
    if (gegen) std::reverse(l.achse.begin(), l.achse.end());
    j["achse"] = l.achse;
    // Stands in for inspections that state no length: the length from the master data, otherwise
    // the spatial length of the axis.
    const double ersatzLaenge = l.stamm && l.stamm->laenge ? *l.stamm->laenge : laenge3d(l.achse);
    const auto dn = l.stamm && l.stamm->profilhoehe ? l.stamm->profilhoehe : neu ? neu->profilhoehe : std::nullopt;
    if (dn) j["dn"] = *dn;
    // The master data value is used as it is, whereas the abbreviation from an inspection still
    // goes through werkstoffName.
    const std::string werkstoff =
        l.stamm && !l.stamm->werkstoff.empty() ? l.stamm->werkstoff : neu && !neu->werkstoff.empty() ? werkstoffName(neu->werkstoff) : "";
    if (!werkstoff.empty()) j["material"] = werkstoff;
    // Any direction other than O or U leaves the flow direction out instead of guessing one.
    if (neu && (neu->richtung == "O" || neu->richtung == "U")) {
      j["fliessrichtung"] = gegen ? "gegen" : "mit";
      const bool dwa = neu->angaben.value("quelle", "").find("(DWA-M 150") != std::string::npos;
      j["richtungQuelle"] = dwa ? "Inspektionsrichtung (HI101/HI102) der DWA-M-150-Daten" : "Inspektionsrichtung der ISYBAU-Daten";
    }
    if (l.stamm && !l.stamm->stammdaten.empty()) j["stammdaten"] = l.stamm->stammdaten;
    json eintraege = json::array();
    for (auto& i : *alle) {
      json r = inspektionEintrag(i, objektArt(l.anschluss) + l.id, filme.filmFuer(i), *medien_, bericht_.warnungen);
      // Must be set before the loop below, which copies it into findings.
      r["inspektionslaenge"] = gerundet(i.laenge.value_or(ersatzLaenge), 0.01);
      for (auto& f : r["feststellungen"])
        if (f.contains("_ganzeLaenge")) {
          // The marker stands for a finding whose end is the inspection length, known only at this
          // point. It is erased so that it does not appear in project.json.
          f["stationBis"] = r["inspektionslaenge"];
          f.erase("_ganzeLaenge");
        }
      // The axis follows the youngest inspection. If that one ran U and an older one O, the older
      // entry is flagged because its stations count from the other end.
      if ((i.richtung == "U") != gegen) r["gegenAchse"] = true;
      bericht_.feststellungen += r["feststellungen"].size();
      eintraege.push_back(std::move(r));
    }
    bericht_.rohrInspektionen += eintraege.size();
    // Die Felder der Leitung sind die der jüngsten Inspektion, für eine Seite, die nur sie kennt.
    j["inspektionslaenge"] = eintraege.empty() ? json(gerundet(ersatzLaenge, 0.01)) : eintraege[0]["inspektionslaenge"];
    if (!eintraege.empty()) {
      // Copied from the first entry before the list is moved into j two statements later.
      j["feststellungen"] = eintraege[0]["feststellungen"];
      if (eintraege[0].contains("videos")) j["videos"] = eintraege[0]["videos"];
      j["inspektionen"] = std::move(eintraege);
    }
    return j;
  }

  // Writes shafts in the order of knotenFolge and skips nodes that are no shaft or lack
  // coordinates. It needs tiefsteSohle_, so leitungenBilden must have run before.
  Ergebnis<json> schaechteJson(Sammlung& s, const FilmZuordnung& filme) {
    json alle = json::array();
    for (const auto& name : s.knotenFolge) {
      // at throws if the name is missing from knoten; austauschImportieren would turn that into an
      // error result.
      const KnotenSatz& k = s.knoten.at(name);
      const LandPunkt* p = k.lage();
      if (!k.schacht || !p) continue;
      const std::optional<double> sohle = knotenSohle(k);
      double deckel = ursprung_.hoehe;  // ohne Angabe: auf dem Gelände
      // A stated cover height wins; otherwise it follows from invert plus depth, so 97.20 and 2.80
      // give 100.00. The origin height remains if neither is available.
      if (k.deckel && k.deckel->hoehe) deckel = *k.deckel->hoehe;
      else if (sohle && k.tiefe) deckel = *sohle + *k.tiefe;
      if (k.radiusVerworfen)
        warnen("Schacht " + k.name + ": Radius " + kommaZahl("%g", *k.radiusVerworfen) + " m aus den Maßen liegt nicht " +
               "zwischen " + kommaZahl("%g", kSchachtRadiusMin) + " und " + kommaZahl("%g", kSchachtRadiusMax) + " m – " +
               kommaZahl("%g", kStandardRadius) + " m angenommen");
      const Punkt mitte = ursprung_.lokal(*p->rechts, *p->hoch, deckel);
      // A known invert is only shifted, so 98.50 with an origin at 101 becomes -2.50. Otherwise 2
      // m below the cover is assumed, unless a connected pipe gives something better.
      double sohleLokal = sohle ? *sohle - ursprung_.hoehe : mitte[2] - 2.0;
      if (!sohle)
        if (const auto t = tiefsteSohle_.find(name); t != tiefsteSohle_.end()) sohleLokal = t->second;
      json j = {{"name", k.name},
                {"mitte", {gerundet(mitte[0], 0.001), gerundet(mitte[1], 0.001), gerundet(mitte[2], 0.001)}},
                {"radius", k.radius.value_or(kStandardRadius)},
                {"sohle", gerundet(sohleLokal, 0.001)}};
      if (!k.art.empty()) j["art"] = k.art;
      if (k.tiefe) j["schachttiefe"] = *k.tiefe;
      auto inspektionen = s.inspektionenVon(name, true);
      if (!inspektionen) return fehler(inspektionen.error());
      json eintraege = json::array();
      for (auto& i : *inspektionen) {
        json r = inspektionEintrag(i, "Schacht " + name, filme.filmFuer(i), *medien_, bericht_.warnungen);
        bericht_.schachtFeststellungen += r["feststellungen"].size();
        eintraege.push_back(std::move(r));
      }
      bericht_.schachtInspektionen += eintraege.size();
      if (!eintraege.empty()) j["inspektionen"] = std::move(eintraege);
      alle.push_back(std::move(j));
    }
    // Schachtinspektionen, die keinen Schacht mit Lage finden, werden genannt statt still verworfen.
    for (const auto& [name, verweise] : s.schachtInspektionen)
      if (!schachtMitLage(s, name))
        warnen("Schachtinspektion " + name + ": " + (knoten(s, name) ? "der Knoten ist kein Schacht mit Lage"
                                                                      : "kein Knoten dieses Namens in den Stammdaten") +
               " – " + std::to_string(verweise.size()) + " Inspektionen nicht übernommen");
    bericht_.schaechte = alle.size();
    return alle;
  }

  // project.json Leitung für Leitung: nie mehr als die Inspektionen eines Objekts im Speicher.
  Ergebnis<void> projektSchreiben(Sammlung& s, std::vector<Leitung>& leitungen, const FilmZuordnung& filme) {
    const fs::path pfad = arbeit_.projekt() / "project.json";
    std::ofstream aus(pfad, std::ios::binary);
    if (!aus) return fehler("Datei kann nicht angelegt werden: " + pfad.string());
    if (o_.fortschritt) o_.fortschritt("Schreibe project.json");
    // The name in the data comes first, then the one from the options, then the target's file name
    // without its extension.
    const std::string name = !s.name.empty() ? s.name : !o_.name.empty() ? o_.name : o_.ziel.stem().string();
    // „ISYBAU-XML“, „DWA-M 150“ oder beide: der Name des Formats ohne seine Fassung.
    std::set<std::string> namen;
    // The search starts at index 7 to pass over the space inside "DWA-M 150", which is at index 5.
    // The next space ends the name; without one the whole text is kept. The set merges several
    // versions of one format.
    for (const auto& f : s.formate) namen.insert(f.substr(0, f.find(' ', 7)));
    std::string format;
    for (const auto& f : namen) format += (format.empty() ? "" : ", ") + f;
    json herkunft = {{"format", format},
                     {"formate", s.formate},
                     {"version", s.version},
                     {"ursprung", {{"rechtswert", ursprung_.rechts}, {"hochwert", ursprung_.hoch}, {"hoehe", ursprung_.hoehe}}},
                     {"crsLage", ursprung_.crsLage},
                     {"crsHoehe", ursprung_.crsHoehe},
                     {"hinweis", "Koordinaten des Projekts sind Landeskoordinaten minus Ursprung"}};
    auto schaechte = schaechteJson(s, filme);
    if (!schaechte) return fehler(schaechte.error());
    // The outer object is put together by hand so that pipes can be written one at a time. Values
    // still go through dump, which escapes them and throws on invalid UTF-8.
    aus << "{\"name\":" << json(name).dump() << ",\"herkunft\":" << herkunft.dump()
        << ",\"schaechte\":" << schaechte->dump() << ",\"leitungen\":[";
    for (std::size_t n = 0; n < leitungen.size(); ++n) {
      auto j = leitungJson(s, leitungen[n], filme);
      if (!j) return fehler(j.error());
      aus << (n ? ",\n" : "\n") << j->dump();
      if (!aus) return fehler("Schreibfehler: " + pfad.string());
      // The conditional yields a reference to one of the two counters, which is then incremented.
      ++(leitungen[n].anschluss ? bericht_.anschlussleitungen : bericht_.leitungen);
    }
    aus << "\n]}\n";
    // Closing writes out what is still buffered, so a full disk may only show up now; the stream
    // is therefore checked after it.
    aus.close();
    if (aus.fail()) return fehler("Schreibfehler: " + pfad.string());
    return {};
  }

  // Only a reference is kept, so the options must outlive the Import.
  const ImportOptionen& o_;
  // Declared before suche_ and medien_ and therefore destroyed after them: the folder disappears
  // only when nothing here uses it any more.
  Arbeitsordner arbeit_;
  ImportBericht bericht_;
  Ursprung ursprung_;
  std::optional<MedienSuche> suche_;
  std::optional<MedienAblage> medien_;
  // Lowest pipe end per node name, in project coordinates; filled by leitungenBilden and read by
  // schaechteJson.
  std::map<std::string, double> tiefsteSohle_;
};

}  // namespace

Ergebnis<ImportBericht> austauschImportieren(const ImportOptionen& optionen) {
  // Was unerwartet scheitert, wird zur Meldung: der Arbeitsordner ist dann schon entfernt, und
  // kein Thread eines Aufrufers endet an einer Ausnahme.
  try {
    // The Import is a temporary. On an exception, unwinding destroys it before the handler runs.
    return Import(optionen).ausfuehren();
  } catch (...) {
    return fehler(ausnahmeText(std::current_exception()));
  }
}

std::string zusammenfassung(const ImportBericht& b) {
  std::string t;
  // The order of this array is the order of the printed lines. Warnings appear only as a number;
  // their texts stay in the report.
  const std::pair<const char*, std::size_t> zeilen[] = {
      {"Leitungen", b.leitungen},
      {"Anschlussleitungen", b.anschlussleitungen},
      {"Schächte", b.schaechte},
      {"Rohrinspektionen", b.rohrInspektionen},
      {"Schachtinspektionen", b.schachtInspektionen},
      {"Feststellungen", b.feststellungen},
      {"Schachtfeststellungen", b.schachtFeststellungen},
      {"Fotos", b.fotos},
      {"Filme", b.filme},
      {"Warnungen", b.warnungen.size()},
  };
  for (const auto& [name, zahl] : zeilen) t += std::string(name) + ": " + std::to_string(zahl) + "\n";
  return t;
}

bool istAustauschDatei(const fs::path& datei) { return austauschFormat(datei).has_value(); }

}  // namespace vl::imp
