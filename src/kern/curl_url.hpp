// curl_url.hpp – der URL-Parser von libcurl: Griff mit Freigabe und einzelne Teile als Text.
#pragma once

#include <curl/curl.h>

#include <memory>
#include <optional>
#include <string>

namespace vl {

struct UrlFreigabe {
  void operator()(CURLU* u) const { curl_url_cleanup(u); }
};
using Url = std::unique_ptr<CURLU, UrlFreigabe>;

// Ein Teil der zerlegten URL, so wie der Parser ihn hält (nicht dekodiert).
inline std::optional<std::string> urlTeil(CURLU* url, CURLUPart welcher, unsigned int schalter = 0) {
  char* wert = nullptr;
  if (curl_url_get(url, welcher, &wert, schalter) != CURLUE_OK || !wert) return std::nullopt;
  std::string aus(wert);
  curl_free(wert);
  return aus;
}

}  // namespace vl
