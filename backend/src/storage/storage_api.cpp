/*
 * Answers the HTTP requests for uploading a file, asking for its download address and downloading
 * it. handle picks out the three paths and runs the matching method on the disk pool, leaving
 * other paths unanswered. Uploads and address requests pass the same gates in order: method,
 * signed-in caller, valid name, access rule, active organisation, and then the store. Both return
 * an address that contains the object's token, and download accepts that token in place of a
 * sign-in. The hook set in install decides from the request head how large an upload to a given
 * name may be.
 */
#include "storage/storage_api.h"

#include "common/base64url.h"
#include "common/http_answers.h"
#include "net/request_caller.h"
#include "net/static_files.h"
#include "storage/byte_range.h"
#include "storage/object_name.h"
#include "storage/storage_rules.h"

#include <fmt/format.h>
#include <spdlog/spdlog.h>

#include <array>
#include <cctype>
#include <cstdlib>
#include <ctime>
#include <memory>

namespace quorvel::storage {

namespace asio = boost::asio;

namespace {

constexpr std::string_view kUploadPath = "/v1/storage/upload";
constexpr std::string_view kDownloadUrlPath = "/v1/storage/downloadUrl";
constexpr std::string_view kObjectPrefix = "/v1/storage/o/";
constexpr std::size_t kMaxCacheControlBytes = 256;

Status method_error(std::string_view expected) {
  return Status{Code::kInvalidArgument, "Méthode " + std::string(expected) + " attendue."};
}

// The caller of the request; signing in is required for every storage call but downloads.
Result<auth::Caller> signed_in_caller(const http::Request& request,
                                      const auth::TokenVerifier& verifier) {
  auto caller = net::caller_from_header(request[http::field::authorization], verifier);
  if (!caller.ok()) return caller.status();
  if (!*caller)
    return Status{Code::kUnauthenticated, "Connexion requise pour accéder aux fichiers."};
  return std::move(**caller);
}

std::string percent_encode(std::string_view text) {
  static constexpr std::string_view kHex = "0123456789ABCDEF";
  std::string out;
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (std::isalnum(byte) != 0 || c == '-' || c == '.' || c == '_' || c == '~') {
      out.push_back(c);
    } else {
      // Slashes are encoded too, and a UTF-8 character goes byte by byte: "a/é" becomes
      // "a%2F%C3%A9". download reverses this.
      out.push_back('%');
      out.push_back(kHex[byte >> 4]);
      out.push_back(kHex[byte & 0x0F]);
    }
  }
  return out;
}

bool is_plain_host(std::string_view host) {
  if (host.empty() || host.size() > 255) return false;
  for (const char c : host) {
    const auto byte = static_cast<unsigned char>(c);
    // The Host header is text from the client that ends up inside an address. Colons and brackets
    // are needed for ports and IPv6; characters such as '/', '@' or '?' would change what the
    // address means.
    if (std::isalnum(byte) == 0 && c != '.' && c != '-' && c != ':' && c != '[' && c != ']') {
      return false;
    }
  }
  return true;
}

bool is_valid_cache_control(std::string_view value) {
  if (value.size() > kMaxCacheControlBytes) return false;
  for (const char c : value) {
    // Line breaks are refused here because download later sends this value as a response header.
    // Bytes above 0x7E fail whether char is signed or not.
    if (c < 0x20 || c > 0x7E) return false;
  }
  return true;
}

// "Tue, 15 Dec 2026 14:57:12 GMT", independent of the process locale.
std::string http_date(std::int64_t micros) {
  static constexpr std::array<std::string_view, 7> kDays{"Sun", "Mon", "Tue", "Wed",
                                                         "Thu", "Fri", "Sat"};
  static constexpr std::array<std::string_view, 12> kMonths{
      "Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  const std::time_t seconds = micros / 1'000'000;
  std::tm parts{};
  gmtime_r(&seconds, &parts);
  return fmt::format("{}, {:02d} {} {:04d} {:02d}:{:02d}:{:02d} GMT", kDays.at(parts.tm_wday),
                     parts.tm_mday, kMonths.at(parts.tm_mon), parts.tm_year + 1900, parts.tm_hour,
                     parts.tm_min, parts.tm_sec);
}

// The quotes belong to the tag's syntax, and they also keep names_tag from matching part of a
// longer id.
std::string entity_tag(const StoredObject& object) { return '"' + object.blob + '"'; }

// True when an If-None-Match or If-Range header names the object's current tag.
bool names_tag(std::string_view header, const StoredObject& object) {
  const auto tag = entity_tag(object);
  // Searching instead of testing for equality also accepts a list of tags and the weak form
  // W/"...".
  return header == "*" || header.find(tag) != std::string_view::npos;
}

nlohmann::json wire_timestamp(std::int64_t micros) {
  // 1739750400123456 becomes 1739750400 seconds and 123456000 nanoseconds.
  return {{"$timestamp",
           {{"seconds", micros / 1'000'000}, {"nanoseconds", (micros % 1'000'000) * 1000}}}};
}

}  // namespace

std::optional<std::string> public_url_from_environment() {
  const char* value = std::getenv("QUORVEL_PUBLIC_URL");
  if (value == nullptr || *value == '\0') return std::nullopt;
  std::string url(value);
  while (!url.empty() && url.back() == '/') url.pop_back();
  // Trailing slashes are gone because kObjectPrefix, appended later, begins with one.
  return url;
}

StorageApi::StorageApi(ObjectStore& objects, const auth::TokenVerifier& verifier,
                       std::optional<std::string> public_url,
                       OrganisationActive organisation_active)
    : objects_(objects),
      verifier_(verifier),
      public_url_(std::move(public_url)),
      organisation_active_(std::move(organisation_active)),
      disk_(2) {}

Status StorageApi::check_organisation_active(std::string_view name) const {
  const auto org = organisation_of(name);
  // Names that belong to no organisation pass, and so does every name when no callback was given.
  if (!org || !organisation_active_ || organisation_active_(*org)) return Status::Ok();
  return Status{Code::kPermissionDenied, "Organisation suspendue : l'accès est en pause.",
                nlohmann::json{{"reason", "organisation-suspended"}, {"name", std::string(name)}}};
}

StorageApi::~StorageApi() = default;

void StorageApi::install(net::HttpServer& server) {
  // The route holds this object's address, so the object must outlive the server's use of it.
  server.add_async_route([this](const http::Request& request) { return handle(request); });
  // An upload's body is the file: it may be as large as its path allows (a video, say), and one
  // larger is refused from its announced length, before it is read.
  server.set_body_limit([](const http::Request& head) -> std::optional<std::size_t> {
    if (http::target_path(head) != kUploadPath) return std::nullopt;
    // Name problems are not reported from this hook, which can return nothing but a limit; upload
    // checks the name again and answers them.
    const auto name = http::query_parameter(head, "name");
    if (!name || !check_object_name(*name).ok()) return std::nullopt;
    const auto limit = max_bytes_for(*name);
    return limit ? std::optional<std::size_t>(*limit) : std::nullopt;
  });
}

asio::awaitable<std::optional<http::Response>> StorageApi::handle(const http::Request& request) {
  const auto path = http::target_path(request);
  if (path != kUploadPath && path != kDownloadUrlPath && !path.starts_with(kObjectPrefix)) {
    co_return std::nullopt;
  }
  // The token check and the file index read SQLite, the bytes come from disk: the whole request
  // runs on the disk pool. `request` outlives the job: this coroutine waits for it.
  co_return co_await disk_.run<std::optional<http::Response>>(
      [this, &request, path]() -> std::optional<http::Response> {
        // An exception becomes a general error answer; its text goes to the log alone.
        try {
          if (path == kUploadPath) return upload(request);
          if (path == kDownloadUrlPath) return download_url(request);
          return download(request, path.substr(kObjectPrefix.size()));
        } catch (const std::exception& e) {
          spdlog::error("file storage: {}", e.what());
          return http::error_answer(request, Status{Code::kInternal, "Erreur interne du serveur."});
        }
      });
}

std::string StorageApi::download_address(const http::Request& request,
                                         const StoredObject& object) const {
  std::string base;
  if (public_url_) {
    base = *public_url_;
  } else {
    // Without a configured address, the one the client used to reach the server is reused; a Host
    // that fails the check is replaced by localhost.
    const auto host = request[http::field::host];
    base = "http://" + std::string(is_plain_host(host) ? host : "localhost");
  }
  // The name needs encoding, the token does not: base64url uses letters, digits, '-' and '_'.
  return base + std::string(kObjectPrefix) + percent_encode(object.name) +
         "?token=" + object.download_token;
}

http::Response StorageApi::upload(const http::Request& request) {
  if (request.method() != http::verb::post)
    return http::error_answer(request, method_error("POST"));
  auto caller = signed_in_caller(request, verifier_);
  if (!caller.ok()) return http::error_answer(request, caller.status());
  const auto name = http::query_parameter(request, "name");
  if (!name) {
    return http::error_answer(
        request, Status{Code::kInvalidArgument, "Nom de fichier manquant (paramètre name)."});
  }
  if (auto valid = check_object_name(*name); !valid.ok()) {
    return http::error_answer(request, valid);
  }
  const auto content_type = normalise_content_type(request[http::field::content_type]);
  if (content_type.empty()) {
    return http::error_answer(request, Status{Code::kInvalidArgument, "Type de contenu manquant."});
  }
  std::optional<std::string> cache_control;
  if (const auto header = request["X-Cache-Control"]; !header.empty()) {
    if (!is_valid_cache_control(header)) {
      return http::error_answer(request,
                                Status{Code::kInvalidArgument, "X-Cache-Control invalide."});
    }
    cache_control = std::string(header);
  }
  const std::string_view bytes = request.body();
  if (auto allowed = check_upload(caller.value(), *name, content_type, bytes.size());
      !allowed.ok()) {
    auto answer = http::error_answer(request, allowed);
    // A refusal whose details contain maxBytes is about size, and is sent as 413 in place of the
    // status error_answer chose.
    if (allowed.details().contains("maxBytes")) answer.result(http::status::payload_too_large);
    return answer;
  }
  // Comes after the access rule, so a caller without rights to the name is not told that the
  // organisation is suspended.
  if (auto active = check_organisation_active(*name); !active.ok()) {
    return http::error_answer(request, active);
  }
  auto stored = objects_.put(*name, bytes, content_type, cache_control, quota_for(*name));
  if (!stored.ok()) return http::error_answer(request, stored.status());
  const auto& object = stored.value();
  return http::json_answer(
      request, {{"name", object.name},
                {"size", object.size},
                {"contentType", object.content_type},
                {"cacheControl", object.cache_control ? nlohmann::json(*object.cache_control)
                                                      : nlohmann::json(nullptr)},
                {"updated", wire_timestamp(object.updated_micros)},
                {"downloadURL", download_address(request, object)}});
}

http::Response StorageApi::download_url(const http::Request& request) {
  if (request.method() != http::verb::post)
    return http::error_answer(request, method_error("POST"));
  auto caller = signed_in_caller(request, verifier_);
  if (!caller.ok()) return http::error_answer(request, caller.status());
  auto body = http::parse_json_object(request);
  if (!body.ok()) return http::error_answer(request, body.status());
  // On a mutable JSON object, operator[] adds a null for a missing key, so an absent name and one
  // of the wrong type both end in the refusal below.
  const auto& name = body.value()["name"];
  if (!name.is_string()) {
    return http::error_answer(request,
                              Status{Code::kInvalidArgument, "Nom de fichier attendu (name)."});
  }
  const auto text = name.get<std::string>();
  if (auto valid = check_object_name(text); !valid.ok()) {
    return http::error_answer(request, valid);
  }
  // Asked before the lookup, so a caller without access gets the same refusal whether or not the
  // file exists.
  if (auto allowed = check_download_url(caller.value(), text); !allowed.ok()) {
    return http::error_answer(request, allowed);
  }
  if (auto active = check_organisation_active(text); !active.ok()) {
    return http::error_answer(request, active);
  }
  auto found = objects_.find(text);
  if (!found.ok()) return http::error_answer(request, found.status());
  if (!found.value()) {
    return http::error_answer(
        request, Status{Code::kNotFound, "Fichier introuvable.", nlohmann::json{{"name", text}}});
  }
  return http::json_answer(request, {{"downloadURL", download_address(request, *found.value())}});
}

http::Response StorageApi::download(const http::Request& request, std::string_view encoded_name) {
  const bool head = request.method() == http::verb::head;
  if (!head && request.method() != http::verb::get) {
    return http::error_answer(request, method_error("GET"));
  }
  // A wrong token and a missing object look the same, so addresses cannot be probed.
  const Status missing{Code::kNotFound, "Fichier introuvable."};
  // Undoes percent_encode; text that cannot be decoded is treated like a missing file.
  const auto name = net::percent_decode(encoded_name);
  const auto token = http::query_parameter(request, "token");
  if (!name || !token || !check_object_name(*name).ok()) {
    return http::error_answer(request, missing);
  }
  auto found = objects_.find(*name);
  if (!found.ok()) return http::error_answer(request, found.status());
  // The existence test must come first, as the token is read from the found object. A comparison
  // in constant time does not reveal how much of a guess was right.
  if (!found.value() || !constant_time_equal(*token, found.value()->download_token)) {
    return http::error_answer(request, missing);
  }
  const StoredObject object = std::move(*found.value());

  http::Response response{http::status::ok, request.version()};
  response.set(http::field::server, "quorvel");
  response.keep_alive(request.keep_alive());
  response.set(http::field::etag, entity_tag(object));
  response.set(http::field::last_modified, http_date(object.updated_micros));
  response.set(http::field::accept_ranges, "bytes");
  if (object.cache_control) response.set(http::field::cache_control, *object.cache_control);
  // Uploaded content never runs as a page of this origin.
  response.set("X-Content-Type-Options", "nosniff");
  response.set("Content-Security-Policy", "default-src 'none'; sandbox");

  // Answered before the range is looked at and before the file is opened: the client already holds
  // this content, so headers are enough.
  if (const auto tags = request[http::field::if_none_match];
      !tags.empty() && names_tag(tags, object)) {
    response.result(http::status::not_modified);
    return response;
  }
  // Starts as the full content, so the read and the length below work the same with or without a
  // range; the status stays 200 unless a range is accepted.
  ByteRange range{ByteRange::Kind::kPartial, 0, object.size};
  const auto if_range = request[http::field::if_range];
  // If-Range asks for a part only if the tag still matches. After a new upload the tag differs,
  // and sending everything keeps the client from joining parts of two contents. A date in If-Range
  // names no tag and also gets everything.
  if (const auto header = request[http::field::range];
      !header.empty() && (if_range.empty() || names_tag(if_range, object))) {
    const auto asked = parse_byte_range(header, object.size);
    if (asked.kind == ByteRange::Kind::kUnsatisfiable) {
      response.result(http::status::range_not_satisfiable);
      response.set(http::field::content_range, "bytes */" + std::to_string(object.size));
      response.set(http::field::content_type, "text/plain");
      response.content_length(0);
      return response;
    }
    if (asked.kind == ByteRange::Kind::kPartial) {
      range = asked;
      response.result(http::status::partial_content);
      // The last position is inclusive: first 950 and length 50 give "bytes 950-999/1000". A
      // partial range holds at least one byte, so the subtraction cannot wrap.
      response.set(http::field::content_range, "bytes " + std::to_string(range.first) + "-" +
                                                   std::to_string(range.first + range.length - 1) +
                                                   "/" + std::to_string(object.size));
    }
  }
  response.set(http::field::content_type, object.content_type);
  // HEAD gets the same headers without touching the file.
  if (!head) {
    auto bytes = objects_.read(object, range.first, range.length);
    // The object may be replaced after the lookup; the response prepared so far is then dropped
    // for an error answer.
    if (!bytes.ok()) return http::error_answer(request, bytes.status());
    response.body() = std::move(bytes.value());
  }
  // Set from the range and not from the body, because a HEAD answer announces the length while its
  // body stays empty.
  response.content_length(range.length);
  return response;
}

}  // namespace quorvel::storage
