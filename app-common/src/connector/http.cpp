// The HTTP client over libcurl: one share handle keeps connections, DNS
// answers and TLS sessions for every request of the process.
#include "app_common/connector/http.h"

#include <curl/curl.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <charconv>
#include <mutex>

#include <fmt/format.h>

#include "engine_formula/value/text.h"

namespace app_common::connector {

namespace {

ConnectorError network(std::string message) { return ConnectorError::make(ConnectorErrorKind::Network, std::move(message)); }

// One URL taken apart by libcurl's own parser.
struct Origin {
  std::string scheme, host, port;
};

std::optional<Origin> origin_parts(std::string_view url) {
  CURLU* u = curl_url();
  if (!u) return std::nullopt;
  std::optional<Origin> out;
  const std::string text(url);
  if (curl_url_set(u, CURLUPART_URL, text.c_str(), 0) == CURLUE_OK) {
    char* scheme = nullptr;
    char* host = nullptr;
    char* port = nullptr;
    if (curl_url_get(u, CURLUPART_SCHEME, &scheme, 0) == CURLUE_OK &&
        curl_url_get(u, CURLUPART_HOST, &host, 0) == CURLUE_OK &&
        curl_url_get(u, CURLUPART_PORT, &port, CURLU_DEFAULT_PORT) == CURLUE_OK)
      out = Origin{engine_formula::value::ascii_lower(scheme), engine_formula::value::ascii_lower(host), port};
    curl_free(scheme);
    curl_free(host);
    curl_free(port);
  }
  curl_url_cleanup(u);
  return out;
}

// `location` resolved against `base`, or none.
std::optional<std::string> resolve(const std::string& base, const std::string& location) {
  CURLU* u = curl_url();
  if (!u) return std::nullopt;
  std::optional<std::string> out;
  char* full = nullptr;
  if (curl_url_set(u, CURLUPART_URL, base.c_str(), 0) == CURLUE_OK &&
      curl_url_set(u, CURLUPART_URL, location.c_str(), 0) == CURLUE_OK &&
      curl_url_get(u, CURLUPART_URL, &full, 0) == CURLUE_OK)
    out = full;
  curl_free(full);
  curl_url_cleanup(u);
  return out;
}

bool is_method_token(std::string_view method) {
  if (method.empty()) return false;
  for (const char c : method) {
    const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                    std::string_view("!#$%&'*+-.^_`|~").find(c) != std::string_view::npos;
    if (!ok) return false;
  }
  return true;
}

// What one hop collects while libcurl runs.
struct Hop {
  std::string body;
  Headers headers;
  std::size_t limit = 0;
  bool over_limit = false;
};

std::size_t on_body(char* data, std::size_t size, std::size_t count, void* user) {
  auto* hop = static_cast<Hop*>(user);
  const std::size_t n = size * count;
  if (hop->body.size() + n > hop->limit) {
    hop->over_limit = true;
    return 0;  // ends the transfer with a write error
  }
  hop->body.append(data, n);
  return n;
}

std::size_t on_header(char* data, std::size_t size, std::size_t count, void* user) {
  auto* hop = static_cast<Hop*>(user);
  const std::size_t n = size * count;
  std::string_view line(data, n);
  // A new status line (an interim 100 Continue) starts a new header block.
  if (line.starts_with("HTTP/")) {
    hop->headers.clear();
    return n;
  }
  const std::size_t colon = line.find(':');
  if (colon == std::string_view::npos) return n;
  std::string_view value = line.substr(colon + 1);
  while (!value.empty() && (value.back() == '\n' || value.back() == '\r')) value.remove_suffix(1);
  while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) value.remove_prefix(1);
  while (!value.empty() && (value.back() == ' ' || value.back() == '\t')) value.remove_suffix(1);
  const std::string_view name = line.substr(0, colon);
  // Room for the announced body at once, within the limit; a body announced
  // past the limit ends the transfer here, before any of it is read, so a
  // server announcing gigabytes costs neither the memory nor the wait.
  if (engine_formula::value::ascii_ieq(name, "Content-Length")) {
    std::size_t length = 0;
    const auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), length);
    const bool whole = end == value.data() + value.size();
    if ((ec == std::errc::result_out_of_range && whole) || (ec == std::errc() && whole && length > hop->limit)) {
      hop->over_limit = true;
      return 0;  // ends the transfer with a header error
    }
    if (ec == std::errc() && whole) hop->body.reserve(length);
  }
  hop->headers.emplace_back(std::string(name), std::string(value));
  return n;
}

struct CurlList {
  curl_slist* list = nullptr;
  ~CurlList() { curl_slist_free_all(list); }
  bool add(const std::string& line) {
    curl_slist* next = curl_slist_append(list, line.c_str());
    if (!next) return false;
    list = next;
    return true;
  }
};

}  // namespace

struct HttpClient::Shared {
  CURLSH* share = nullptr;
  std::array<std::mutex, CURL_LOCK_DATA_LAST> locks;
  ~Shared() {
    if (share) curl_share_cleanup(share);
  }
};

bool is_safe_header_value(std::string_view value) {
  for (const char c : value) {
    const auto b = static_cast<unsigned char>(c);
    if ((b < 0x20 && b != '\t') || b == 0x7f) return false;
  }
  return true;
}

bool same_origin(std::string_view a, std::string_view b) {
  const auto x = origin_parts(a);
  const auto y = origin_parts(b);
  return x && y && x->scheme == y->scheme && x->host == y->host && x->port == y->port;
}

std::optional<std::string> header(const HttpResponse& response, std::string_view name) {
  for (const auto& [key, value] : response.headers) {
    if (!engine_formula::value::ascii_ieq(key, name)) continue;
    for (const char c : value)
      if (!(c == '\t' || (c >= ' ' && c <= '~'))) return std::nullopt;
    return value;
  }
  return std::nullopt;
}

HttpClient::HttpClient(std::unique_ptr<Shared> shared, Options options)
    : shared_(std::move(shared)), options_(options) {}

HttpClient::~HttpClient() = default;

Result<std::shared_ptr<HttpClient>> HttpClient::make(Options options) {
  static const CURLcode global = curl_global_init(CURL_GLOBAL_DEFAULT);
  if (global != CURLE_OK) return std::unexpected(network(curl_easy_strerror(global)));
  auto shared = std::make_unique<Shared>();
  shared->share = curl_share_init();
  if (!shared->share) return std::unexpected(network("the HTTP client could not be made"));
  auto lock = [](CURL*, curl_lock_data data, curl_lock_access, void* user) {
    static_cast<Shared*>(user)->locks[static_cast<std::size_t>(data)].lock();
  };
  auto unlock = [](CURL*, curl_lock_data data, void* user) {
    static_cast<Shared*>(user)->locks[static_cast<std::size_t>(data)].unlock();
  };
  curl_share_setopt(shared->share, CURLSHOPT_LOCKFUNC, +lock);
  curl_share_setopt(shared->share, CURLSHOPT_UNLOCKFUNC, +unlock);
  curl_share_setopt(shared->share, CURLSHOPT_USERDATA, shared.get());
  for (const curl_lock_data data : {CURL_LOCK_DATA_CONNECT, CURL_LOCK_DATA_DNS, CURL_LOCK_DATA_SSL_SESSION})
    if (const CURLSHcode c = curl_share_setopt(shared->share, CURLSHOPT_SHARE, data); c != CURLSHE_OK)
      return std::unexpected(network(curl_share_strerror(c)));
  return std::shared_ptr<HttpClient>(new HttpClient(std::move(shared), options));
}

Result<HttpResponse> HttpClient::perform(const HttpRequest& request) const {
  for (const auto& [name, value] : request.headers)
    if (!is_safe_header_value(name) || !is_safe_header_value(value))
      return std::unexpected(ConnectorError::make(ConnectorErrorKind::Invalid,
                                                  fmt::format("the {} header holds a control character", name)));
  if (request.authorization && !is_safe_header_value(*request.authorization))
    return std::unexpected(ConnectorError::make(ConnectorErrorKind::Invalid,
                                                "the credentials hold a line break or another control character"));

  std::string method = is_method_token(request.method) ? request.method : "GET";
  std::string url = request.url;
  bool with_body = !request.body.empty() || (method != "GET" && method != "DELETE" && method != "MKCOL" &&
                                             method != "MOVE" && method != "COPY");
  // One deadline for the whole request, redirects included: each hop gets
  // what is left of it, so a chain of slow hops cannot take the total time
  // once per hop.
  const auto deadline = std::chrono::steady_clock::now() + options_.total_timeout;
  for (int hop_number = 0;; ++hop_number) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0)
      return std::unexpected(network(fmt::format("{}: no answer within {} ms", curl_easy_strerror(CURLE_OPERATION_TIMEDOUT),
                                                 options_.total_timeout.count())));
    std::unique_ptr<CURL, void (*)(CURL*)> easy(curl_easy_init(), curl_easy_cleanup);
    if (!easy) return std::unexpected(network("the HTTP client could not start a request"));
    CURL* h = easy.get();
    Hop hop;
    hop.limit = request.body_limit;
    char error_text[CURL_ERROR_SIZE] = {};
    CurlList headers;
    bool ok = true;
    for (const auto& [name, value] : request.headers) ok = ok && headers.add(name + ": " + value);
    // Authorization goes along only within the first address's origin,
    // which every followed hop shares.
    if (request.authorization) ok = ok && headers.add("Authorization: " + *request.authorization);
    ok = ok && headers.add("Expect:");
    if (!ok) return std::unexpected(network("out of memory"));

    curl_easy_setopt(h, CURLOPT_SHARE, shared_->share);
    curl_easy_setopt(h, CURLOPT_URL, url.c_str());
    curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(h, CURLOPT_SSLVERSION, static_cast<long>(CURL_SSLVERSION_TLSv1_2));
    curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS,
                     static_cast<long>(std::min(options_.connect_timeout, left).count()));
    curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, static_cast<long>(left.count()));
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(h, CURLOPT_USERAGENT, std::string(kUserAgent).c_str());
    curl_easy_setopt(h, CURLOPT_HTTPHEADER, headers.list);
    curl_easy_setopt(h, CURLOPT_ERRORBUFFER, error_text);
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, on_body);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, &hop);
    curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, on_header);
    curl_easy_setopt(h, CURLOPT_HEADERDATA, &hop);
    if (method == "GET") {
      curl_easy_setopt(h, CURLOPT_HTTPGET, 1L);
    } else {
      if (with_body) {
        curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body.size()));
        curl_easy_setopt(h, CURLOPT_POSTFIELDS, request.body.data());
      }
      curl_easy_setopt(h, CURLOPT_CUSTOMREQUEST, method.c_str());
    }

    const CURLcode code = curl_easy_perform(h);
    if (code != CURLE_OK) {
      if (hop.over_limit)
        return std::unexpected(network(fmt::format("the server's answer is larger than {} bytes", request.body_limit)));
      std::string message = curl_easy_strerror(code);
      if (error_text[0] != '\0') message += fmt::format(": {}", error_text);
      return std::unexpected(network(std::move(message)));
    }
    HttpResponse response;
    curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &response.status);
    char* effective = nullptr;
    curl_easy_getinfo(h, CURLINFO_EFFECTIVE_URL, &effective);
    response.url = effective ? effective : url;
    response.headers = std::move(hop.headers);
    response.body = std::move(hop.body);

    if (response.status < 300 || response.status > 399 || hop_number >= kMaxRedirects) return response;
    const auto location = header(response, "Location");
    if (!location) return response;
    const auto next = resolve(response.url, *location);
    if (!next || !same_origin(*next, request.url)) return response;
    url = *next;
    if (response.status == 303) {
      method = "GET";
      with_body = false;
    }
  }
}

}  // namespace app_common::connector
