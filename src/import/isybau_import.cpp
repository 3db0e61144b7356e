// isybau_import.cpp – vom ISYBAU-Dokument zur Projektdatei: lesen, Medien suchen, project.json schreiben, packen.
#include "isybau_import.hpp"

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <set>

#include "film_wandeln.hpp"
#include "isybau_kodes.hpp"
#include "isybau_netz.hpp"
#include "isybau_sammlung.hpp"
#include "lesedienst.hpp"
#include "medien_suche.hpp"
#include "projekt_packen.hpp"
#include "xml_strom.hpp"

namespace vl::imp {

namespace fs = std::filesystem;
using json = nlohmann::json;

namespace {

// Arbeitsordner für Zwischendatei, gewandelte Filme und den zu packenden Projektordner; wird immer entfernt.
class Arbeitsordner {
 public:
  Ergebnis<void> anlegen() {
    std::string vorlage = (fs::temp_directory_path() / "vl-import-XXXXXX").string();
    if (!::mkdtemp(vorlage.data())) return fehler("Arbeitsordner kann nicht angelegt werden: " + vorlage);
    pfad_ = vorlage;
    std::error_code ec;
    fs::create_directories(projekt(), ec);
    if (ec) return fehler("Arbeitsordner kann nicht angelegt werden: " + projekt().string());
    return {};
  }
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
  const double stufen = x / stufe;
  return std::isfinite(stufen) ? std::round(stufen) * stufe : x;
}

// Legt eine Mediendatei unter ihrem Eintragsnamen in den Projektordner (Verweis, sonst Kopie).
Ergebnis<void> einlegen(const fs::path& projekt, const std::string& eintrag, const fs::path& datei) {
  const fs::path ziel = projekt / eintrag;
  std::error_code ec;
  fs::create_directories(ziel.parent_path(), ec);
  fs::create_symlink(fs::absolute(datei, ec), ziel, ec);
  if (ec) {
    ec.clear();
    fs::copy_file(datei, ziel, ec);
  }
  if (ec) return fehler("Mediendatei kann nicht übernommen werden: " + datei.string());
  return {};
}

// Eine Leitung, so weit sie ohne ihre Feststellungen feststeht.
struct Leitung {
  std::string id;
  std::vector<Punkt> achse;  // vom Zulauf zum Ablauf
  const HaltungSatz* stamm = nullptr;
};

class Import {
 public:
  explicit Import(const ImportOptionen& o) : o_(o) {}

  Ergebnis<ImportBericht> ausfuehren() {
    if (o_.xmlDateien.empty()) return fehler("Keine ISYBAU-Datei angegeben");
    // Auch über einen Verweis oder eine andere Schreibweise des Pfades: das Packen ersetzte die Eingabe.
    for (const auto& d : o_.xmlDateien)
      if (std::error_code ec; fs::equivalent(o_.ziel, d, ec))
        return fehler("Das Ziel " + o_.ziel.string() + " ist die Eingabe " + d.string() +
                      " – sie würde überschrieben; bitte ein anderes Ziel wählen");
    if (auto ok = arbeit_.anlegen(); !ok) return fehler(ok.error());
    Sammlung s(arbeit_.zwischendatei(), o_.fortschritt);
    for (const auto& d : o_.xmlDateien)
      if (auto ok = s.dateiLesen(d); !ok) return fehler(ok.error());
    if (auto ok = s.zwischendateiSchliessen(); !ok) return fehler(ok.error());
    bericht_.warnungen = std::move(s.warnungen);
    bericht_.schachtInspektionen = s.schachtInspektionen;
    bericht_.anschlussleitungen = s.anschlussleitungen.size();
    if (o_.medienOrdner) medien_.emplace(*o_.medienOrdner, MedienGrenzen{o_.medienTiefe, {}});

    ursprungFestlegen(s);
    auto leitungen = leitungenBilden(s);
    if (leitungen.empty())
      return fehler("Keine Haltung mit Lage in den ISYBAU-Daten (weder Kantengeometrie noch Schächte mit "
                    "Koordinaten) – es gibt nichts zu zeigen");
    filmeEinlegen(s, leitungen);
    if (auto ok = projektSchreiben(s, leitungen); !ok) return fehler(ok.error());
    if (o_.fortschritt) o_.fortschritt("Packe " + o_.ziel.string());
    if (auto ok = projektPacken(arbeit_.projekt(), o_.ziel, {}); !ok) return fehler(ok.error());
    if (!o_.medienOrdner && (fotoVerweise_ > 0 || !s.filme.empty()))
      bericht_.warnungen.push_back("Kein Medienordner angegeben: " + std::to_string(fotoVerweise_) + " Fotos und " +
                                   std::to_string(s.filme.size()) + " Filme nicht gesucht");
    return bericht_;
  }

 private:
  void warnen(std::string text) { bericht_.warnungen.push_back(std::move(text)); }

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
    ursprung_.crsLage = s.crsLage;
    ursprung_.crsHoehe = s.crsHoehe;
    bericht_.ursprung = ursprung_.text();
  }

  const KnotenSatz* knoten(const Sammlung& s, const std::string& name) const {
    const auto it = s.knoten.find(name);
    return it == s.knoten.end() ? nullptr : &it->second;
  }

  std::vector<Leitung> leitungenBilden(Sammlung& s) {
    std::vector<Leitung> alle;
    std::vector<std::string> namen = s.haltungsFolge;
    // Stammdaten, die erst nach den Zustandsdaten gelesen wurden, machen eine Haltung nicht doppelt.
    for (const auto& n : s.nurInspiziert)
      if (!s.haltungen.contains(n)) namen.push_back(n);
    for (const auto& name : namen) {
      const auto it = s.haltungen.find(name);
      const HaltungSatz* h = it == s.haltungen.end() ? nullptr : &it->second;
      std::string zu = h ? h->zulauf : "", ab = h ? h->ablauf : "";
      if (!h) {
        // Nur Zustandsdaten: die Knoten nennt die Inspektion selbst.
        std::size_t anzahl = 0;
        std::string datum;
        if (auto ins = s.inspektionFuer(name, anzahl, datum); ins && *ins) zu = (*ins)->zulauf, ab = (*ins)->ablauf;
      }
      const auto land = achseImLand(h ? h->geometrie : std::vector<LandPunkt>{}, knoten(s, zu), knoten(s, ab),
                                    h ? h->sohleZulauf : std::nullopt, h ? h->sohleAblauf : std::nullopt,
                                    ursprung_.hoehe - 2.0);
      if (!land) {
        warnen("Haltung " + name + ": keine Lage (weder Kantengeometrie noch Koordinaten beider Schächte) – nicht übernommen");
        continue;
      }
      Leitung l{name, {}, h};
      for (const auto& p : *land) {
        const Punkt q = ursprung_.lokal(*p.rechts, *p.hoch, *p.hoehe);
        l.achse.push_back({gerundet(q[0], 0.001), gerundet(q[1], 0.001), gerundet(q[2], 0.001)});
      }
      // Tiefste angeschlossene Sohle je Knoten, für Schächte ohne eigene Höhe.
      for (const auto& [k, z] : {std::pair{zu, l.achse.front()[2]}, std::pair{ab, l.achse.back()[2]}}) {
        auto [pos, neu] = tiefsteSohle_.emplace(k, z);
        if (!neu) pos->second = std::min(pos->second, z);
      }
      alle.push_back(std::move(l));
    }
    return alle;
  }

  // Jede Haltung bekommt den ersten Film, der sie als Filmobjekt nennt. Seine Zeitbezüge gelten
  // auch dann, wenn die Datei selbst fehlt; ein Video bekommt sie nur, wenn die Datei da und abspielbar ist.
  // Gewandelt und gepackt werden nur Filme, die eine übernommene Haltung zeigt, und jede Quelldatei
  // einmal, auch wenn viele Filmsätze sie nennen.
  void filmeEinlegen(const Sammlung& s, const std::vector<Leitung>& leitungen) {
    for (const auto& f : s.filme)
      for (const auto& h : f.haltungen) filmVon_.emplace(h, &f);
    if (!medien_) return;
    std::set<const FilmSatz*> gezeigt;
    for (const auto& l : leitungen)
      if (const auto it = filmVon_.find(l.id); it != filmVon_.end()) gezeigt.insert(it->second);
    std::map<fs::path, std::optional<std::string>> eintragVon;  // Quelldatei → Eintrag, nullopt: gescheitert
    std::set<std::string> gewarnt;
    for (const auto& f : s.filme) {
      if (!gezeigt.contains(&f)) continue;
      const auto quelle = medien_->finde(f.name);
      if (!quelle) {
        if (gewarnt.insert(kleinSchreiben(dateiName(f.name))).second) warnen("Film nicht gefunden: " + f.name);
        continue;
      }
      auto [it, neu] = eintragVon.try_emplace(*quelle);
      if (neu) it->second = filmPacken(f, *quelle);
      if (it->second) videoVon_.emplace(&f, *it->second);
    }
  }

  // Wandelt einen Film bei Bedarf und legt ihn als videos/NAME.mp4 ab; nullopt mit Warnung, wenn nicht.
  std::optional<std::string> filmPacken(const FilmSatz& f, const fs::path& quelle) {
    auto film = filmAbspielbar(quelle, arbeit_.filme(), o_.fortschritt ? o_.fortschritt : [](const std::string&) {});
    if (!film) {
      warnen(film.error());
      // Ohne erkannten Behälter wird es nie etwas; sonst fehlte ffmpeg oder es scheiterte, vielleicht nur
      // an einem vollen Arbeitsordner.
      if (filmBehaelter(quelle)) bericht_.nachzuholen.push_back(f.name);
      return std::nullopt;
    }
    const std::string stamm = fs::path(std::string(dateiName(f.name))).stem().string();
    std::string eintrag = "videos/" + stamm + ".mp4";
    for (int n = 2; vergeben_.contains(eintrag); ++n) eintrag = "videos/" + stamm + "-" + std::to_string(n) + ".mp4";
    if (auto ok = einlegen(arbeit_.projekt(), eintrag, film->datei); !ok) {
      warnen(ok.error());
      bericht_.nachzuholen.push_back(f.name);
      return std::nullopt;
    }
    vergeben_.insert(eintrag);
    ++bericht_.filme;
    return eintrag;
  }

  // Zeit, Foto: die offenen Angaben einer Feststellung auflösen.
  void feststellungVollenden(json& f, const std::string& haltung, const FilmSatz& film) {
    std::optional<std::int64_t> frame;
    if (f.contains("_timecode")) frame = timecodeFrame(f["_timecode"].get<std::string>(), film.fps);
    else if (f.contains("_frame")) frame = f["_frame"].get<std::int64_t>();
    if (frame) {
      const double sek = gerundet(filmSekunden(film, *frame), 0.01);
      f["xmlZeit"] = zeitText(sek);
      f["xmlZeitSek"] = sek;
    }
    if (f.contains("_foto")) {
      const std::string name = f["_foto"];
      ++fotoVerweise_;
      if (medien_) {
        if (const auto datei = medien_->finde(name)) {
          const std::string eintrag = "fotos/" + datei->filename().string();
          if (fotos_.contains(eintrag) || einlegen(arbeit_.projekt(), eintrag, *datei)) {
            if (fotos_.insert(eintrag).second) ++bericht_.fotos;
            f["foto"] = eintrag;
          }
        } else {
          warnen("Foto nicht gefunden: " + name + " (Haltung " + haltung + ", Station " +
                 kommaZahl("%.2f m", f["station"].get<double>()) + ")");
        }
      }
    }
    for (const char* k : {"_timecode", "_frame", "_foto"}) f.erase(k);
  }

  Ergebnis<json> leitungJson(Sammlung& s, Leitung& l) {
    std::size_t anzahl = 0;
    std::string datum;
    auto ins = s.inspektionFuer(l.id, anzahl, datum);
    if (!ins) return fehler(ins.error());
    if (anzahl > 1)
      warnen("Haltung " + l.id + ": " + std::to_string(anzahl) + " Inspektionen, übernommen ist die vom " +
             (datum.empty() ? std::string("spätesten Eintrag") : datum));
    const InspektionSatz* i = *ins ? &**ins : nullptr;
    json j = json::object();
    j["id"] = l.id;
    // Die Achse beginnt am Start der Inspektion: „U“ beginnt am unteren Ende, gegen den Fluss.
    const bool gegen = i && i->richtung == "U";
    if (gegen) std::reverse(l.achse.begin(), l.achse.end());
    j["achse"] = l.achse;
    double laenge = i && i->laenge ? *i->laenge : l.stamm && l.stamm->laenge ? *l.stamm->laenge : laenge3d(l.achse);
    j["inspektionslaenge"] = gerundet(laenge, 0.01);
    const auto dn = l.stamm && l.stamm->profilhoehe ? l.stamm->profilhoehe : i ? i->profilhoehe : std::nullopt;
    if (dn) j["dn"] = *dn;
    const std::string werkstoff = l.stamm && !l.stamm->werkstoff.empty() ? l.stamm->werkstoff : i ? i->werkstoff : "";
    if (!werkstoff.empty()) j["material"] = werkstoffName(werkstoff);
    if (i && (i->richtung == "O" || i->richtung == "U")) {
      j["fliessrichtung"] = gegen ? "gegen" : "mit";
      j["richtungQuelle"] = "Inspektionsrichtung der ISYBAU-Daten";
    }
    const auto film = filmVon_.find(l.id);
    static const FilmSatz ohneFilm;
    const FilmSatz& zeitbezug = film == filmVon_.end() ? ohneFilm : *film->second;
    if (i) {
      if (i->ohneStation > 0)
        warnen("Haltung " + l.id + ": " + std::to_string(i->ohneStation) + " Zustände ohne Station übergangen");
      json fs = std::move((*ins)->feststellungen);
      for (auto& f : fs) feststellungVollenden(f, l.id, zeitbezug);
      bericht_.feststellungen += fs.size();
      j["feststellungen"] = std::move(fs);
    }
    if (const auto video = videoVon_.find(&zeitbezug); video != videoVon_.end())
      j["videos"] = json::array({{{"pfad", video->second},
                                  {"zuordnung", "Filmobjekt der ISYBAU-Daten"},
                                  {"quelleOriginal", zeitbezug.name},
                                  {"synchronisation", {{"status", "vorschlag_xml_zeit"}, {"anker", json::array()}}}}});
    return j;
  }

  json schaechteJson(const Sammlung& s) {
    json alle = json::array();
    for (const auto& name : s.knotenFolge) {
      const KnotenSatz& k = s.knoten.at(name);
      const LandPunkt* p = k.lage();
      if (!k.schacht || !p) continue;
      const std::optional<double> sohle = knotenSohle(k);
      double deckel = ursprung_.hoehe;  // ohne Angabe: auf dem Gelände
      if (k.deckel && k.deckel->hoehe) deckel = *k.deckel->hoehe;
      else if (sohle && k.tiefe) deckel = *sohle + *k.tiefe;
      if (k.radiusVerworfen)
        warnen("Schacht " + k.name + ": Radius " + kommaZahl("%g", *k.radiusVerworfen) + " m aus den Maßen liegt nicht " +
               "zwischen " + kommaZahl("%g", kSchachtRadiusMin) + " und " + kommaZahl("%g", kSchachtRadiusMax) + " m – " +
               kommaZahl("%g", kStandardRadius) + " m angenommen");
      const Punkt mitte = ursprung_.lokal(*p->rechts, *p->hoch, deckel);
      double sohleLokal = sohle ? *sohle - ursprung_.hoehe : mitte[2] - 2.0;
      if (!sohle)
        if (const auto t = tiefsteSohle_.find(name); t != tiefsteSohle_.end()) sohleLokal = t->second;
      alle.push_back({{"name", k.name},
                      {"mitte", {gerundet(mitte[0], 0.001), gerundet(mitte[1], 0.001), gerundet(mitte[2], 0.001)}},
                      {"radius", k.radius.value_or(kStandardRadius)},
                      {"sohle", gerundet(sohleLokal, 0.001)}});
    }
    bericht_.schaechte = alle.size();
    return alle;
  }

  // project.json Leitung für Leitung: nie mehr als eine Inspektion im Speicher.
  Ergebnis<void> projektSchreiben(Sammlung& s, std::vector<Leitung>& leitungen) {
    const fs::path pfad = arbeit_.projekt() / "project.json";
    std::ofstream aus(pfad, std::ios::binary);
    if (!aus) return fehler("Datei kann nicht angelegt werden: " + pfad.string());
    if (o_.fortschritt) o_.fortschritt("Schreibe project.json");
    const std::string name = !s.name.empty() ? s.name : !o_.name.empty() ? o_.name : o_.ziel.stem().string();
    json herkunft = {{"format", "ISYBAU-XML"},
                     {"version", s.version},
                     {"ursprung", {{"rechtswert", ursprung_.rechts}, {"hochwert", ursprung_.hoch}, {"hoehe", ursprung_.hoehe}}},
                     {"crsLage", ursprung_.crsLage},
                     {"crsHoehe", ursprung_.crsHoehe},
                     {"hinweis", "Koordinaten des Projekts sind Landeskoordinaten minus Ursprung"}};
    aus << "{\"name\":" << json(name).dump() << ",\"herkunft\":" << herkunft.dump()
        << ",\"schaechte\":" << schaechteJson(s).dump() << ",\"leitungen\":[";
    for (std::size_t n = 0; n < leitungen.size(); ++n) {
      auto j = leitungJson(s, leitungen[n]);
      if (!j) return fehler(j.error());
      aus << (n ? ",\n" : "\n") << j->dump();
      if (!aus) return fehler("Schreibfehler: " + pfad.string());
    }
    aus << "\n]}\n";
    aus.close();
    if (aus.fail()) return fehler("Schreibfehler: " + pfad.string());
    bericht_.leitungen = leitungen.size();
    return {};
  }

  const ImportOptionen& o_;
  Arbeitsordner arbeit_;
  ImportBericht bericht_;
  Ursprung ursprung_;
  std::optional<MedienSuche> medien_;
  std::map<std::string, double> tiefsteSohle_;
  std::map<std::string, const FilmSatz*> filmVon_;   // Haltung → ihr Film
  std::map<const FilmSatz*, std::string> videoVon_;  // Film → Eintrag des Videos
  std::set<std::string> fotos_;
  std::set<std::string> vergeben_;  // Einträge der Videos
  std::size_t fotoVerweise_ = 0;
};

}  // namespace

Ergebnis<ImportBericht> isybauImportieren(const ImportOptionen& optionen) {
  // Was unerwartet scheitert, wird zur Meldung: der Arbeitsordner ist dann schon entfernt, und
  // kein Thread eines Aufrufers endet an einer Ausnahme.
  try {
    return Import(optionen).ausfuehren();
  } catch (...) {
    return fehler(ausnahmeText(std::current_exception()));
  }
}

bool istIsybauDatei(const fs::path& datei) {
  bool passt = false;
  // Die Wurzel entscheidet; danach bricht das Lesen mit Absicht ab.
  (void)xmlStromLesen(
      datei,
      [&](const XmlWurzel& w) -> Ergebnis<void> {
        passt = w.name == "Identifikation" && (w.namensraum == kNamensraum2013 || w.namensraum == kNamensraum2017);
        return fehler("");
      },
      {}, [](const XmlElement&) -> Ergebnis<void> { return {}; });
  return passt;
}

}  // namespace vl::imp
