// app_common::connector: the one HTTP client of the process (libcurl, with
// its connections shared between all requests). TLS is always verified
// against the system's trusted certificates, at least TLS 1.2; only http
// and https are spoken; redirects are followed by hand and only within the
// origin of the first address, at most four; no compressed transfer
// encodings are asked for and nothing is ever logged.
#pragma once

#include <chrono>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app_common/connector/model.h"

namespace app_common::connector {

inline constexpr std::string_view kUserAgent = "Molvane/3.14159.0";
inline constexpr std::size_t kPropfindBodyLimit = std::size_t{32} << 20;
inline constexpr std::size_t kFileBodyLimit = std::size_t{512} << 20;
inline constexpr int kMaxRedirects = 4;

using Headers = std::vector<std::pair<std::string, std::string>>;

struct HttpRequest {
  std::string method = "GET";
  std::string url;
  Headers headers;
  std::string body;
  // The Authorization value; sent only to the request's own origin.
  std::optional<std::string> authorization;
  // A response body longer than this ends the request as a network error.
  std::size_t body_limit = kFileBodyLimit;
};

struct HttpResponse {
  long status = 0;
  std::string url;  // the address that answered
  Headers headers;  // of the final response, in arrival order
  std::string body;
};

// Whether a header value may be sent: no control character but tab.
[[nodiscard]] bool is_safe_header_value(std::string_view value);

// Whether two absolute URLs have the same scheme, host (ASCII case
// ignored) and port (a missing port being the scheme's default).
[[nodiscard]] bool same_origin(std::string_view a, std::string_view b);

class HttpClient {
 public:
  struct Options {
    std::chrono::milliseconds connect_timeout{15'000};
    // For the whole of one perform, every redirect it follows included.
    std::chrono::milliseconds total_timeout{120'000};
  };

  // The client, or a "network" error with the library's text.
  [[nodiscard]] static Result<std::shared_ptr<HttpClient>> make(Options options);
  [[nodiscard]] static Result<std::shared_ptr<HttpClient>> make() { return make(Options{}); }

  HttpClient(const HttpClient&) = delete;
  HttpClient& operator=(const HttpClient&) = delete;
  ~HttpClient();

  // Sends the request and reads the whole answer, following redirects
  // within the first address's origin (at most kMaxRedirects; a 303 turns
  // into a GET without body); a redirect that may not be followed is the
  // answer. No answer, a body cut short or over its limit, or an unsafe
  // header value give a "network" (or "invalid") error, and so does running
  // past the total time-out, which counts from the first hop to the last;
  // statuses are the caller's to judge. Safe to call from several threads
  // at once.
  [[nodiscard]] Result<HttpResponse> perform(const HttpRequest& request) const;

 private:
  struct Shared;
  explicit HttpClient(std::unique_ptr<Shared> shared, Options options);
  std::unique_ptr<Shared> shared_;
  Options options_;
};

// The first value of header `name` (ASCII case ignored) when it is made of
// visible ASCII and tabs; none otherwise or when absent.
[[nodiscard]] std::optional<std::string> header(const HttpResponse& response, std::string_view name);

}  // namespace app_common::connector
