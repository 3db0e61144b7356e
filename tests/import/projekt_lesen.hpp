// projekt_lesen.hpp – die project.json einer geschriebenen Projektdatei und ihre Teile für Import-Tests.
#pragma once

#include <filesystem>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>

#include "datei_quelle.hpp"

namespace vl::test {

inline nlohmann::json projektJson(const std::filesystem::path& vl3d) {
  auto v = dateiOeffnen(vl3d.string());
  if (!v) throw std::runtime_error(v.error());
  const Eintrag* e = (*v)->suche("project.json");
  if (!e) throw std::runtime_error("keine project.json in " + vl3d.string());
  const auto b = (*v)->quelle->lesen(e->bekannterDatenOffset(), e->groesse);
  if (!b) throw std::runtime_error(b.error());
  return nlohmann::json::parse(std::string(b->begin(), b->end()));
}

// Das Objekt mit diesem Namen in einer Liste (Leitungen nach `id`, Schächte nach `name`).
inline const nlohmann::json& objekt(const nlohmann::json& liste, const std::string& name) {
  for (const auto& o : liste)
    if (o.value("id", o.value("name", "")) == name) return o;
  throw std::runtime_error("kein Objekt " + name + " in " + liste.dump().substr(0, 200));
}

}  // namespace vl::test
