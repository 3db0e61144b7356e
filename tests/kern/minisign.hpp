// minisign.hpp – Schlüsselpaar und Signaturen der Tests vom echten minisign, nur im Testordner.
#pragma once

#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>

#include "../werkzeuge/prozess.hpp"

namespace vltest {

inline std::string base64(std::string_view roh) {
  static constexpr char kZeichen[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string aus;
  for (std::size_t i = 0; i < roh.size(); i += 3) {
    std::uint32_t n = static_cast<std::uint8_t>(roh[i]) << 16;
    if (i + 1 < roh.size()) n |= static_cast<std::uint8_t>(roh[i + 1]) << 8;
    if (i + 2 < roh.size()) n |= static_cast<std::uint8_t>(roh[i + 2]);
    aus += kZeichen[(n >> 18) & 63];
    aus += kZeichen[(n >> 12) & 63];
    aus += i + 1 < roh.size() ? kZeichen[(n >> 6) & 63] : '=';
    aus += i + 2 < roh.size() ? kZeichen[n & 63] : '=';
  }
  return aus;
}

inline std::string inAnfuehrung(const std::filesystem::path& p) { return "'" + p.string() + "'"; }

// Ein Schlüsselpaar ohne Passwort (minisign -G -W), erzeugt in `ordner`; der geheime Schlüssel
// verlässt diesen Ordner nie.
class MinisignSchluessel {
 public:
  MinisignSchluessel(const std::filesystem::path& ordner, const std::string& name)
      : oeffentlich_(ordner / (name + ".pub")), geheim_(ordner / (name + ".sec")) {
    std::filesystem::create_directories(ordner);
    const auto l = vl::test::ausfuehren("minisign -G -W -f -p " + inAnfuehrung(oeffentlich_) + " -s " +
                                        inAnfuehrung(geheim_) + " </dev/null");
    if (l.exitCode != 0) throw std::runtime_error("minisign -G: " + l.err);
  }

  // So, wie die Konfiguration ihn trägt: Base64 der ganzen Schlüsseldatei.
  std::string oeffentlichBase64() const { return base64(vl::test::dateiText(oeffentlich_)); }
  std::string oeffentlichText() const { return vl::test::dateiText(oeffentlich_); }

  // Signiert `datei` (vorgehasht wie minisign es heute tut, oder mit `-l` die Datei selbst) und
  // gibt die Signaturdatei als Text zurück.
  std::string signaturText(const std::filesystem::path& datei, bool vorgehasht = true,
                           const std::string& kommentar = "") const {
    const std::filesystem::path ziel = datei.string() + ".minisig";
    std::string befehl = "minisign -S" + std::string(vorgehasht ? "" : " -l") + " -s " + inAnfuehrung(geheim_) +
                         " -m " + inAnfuehrung(datei) + " -x " + inAnfuehrung(ziel);
    if (!kommentar.empty()) befehl += " -t '" + kommentar + "'";
    const auto l = vl::test::ausfuehren(befehl + " </dev/null");
    if (l.exitCode != 0) throw std::runtime_error("minisign -S: " + l.err);
    return vl::test::dateiText(ziel);
  }
  // Wie das Manifest sie trägt: Base64 der Signaturdatei.
  std::string signatur(const std::filesystem::path& datei, bool vorgehasht = true,
                       const std::string& kommentar = "") const {
    return base64(signaturText(datei, vorgehasht, kommentar));
  }

  // Prüft mit minisign selbst, als Gegenprobe zu unserer Prüfung.
  bool minisignBestaetigt(const std::filesystem::path& datei) const {
    return vl::test::ausfuehren("minisign -V -q -p " + inAnfuehrung(oeffentlich_) + " -m " + inAnfuehrung(datei))
               .exitCode == 0;
  }

 private:
  std::filesystem::path oeffentlich_, geheim_;
};

}  // namespace vltest
