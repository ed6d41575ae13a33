/*
 * Gives each error code its wire name and HTTP status, and holds the parts of Status that need the
 * full JSON type. Lookups index one table by the enum's numeric value, which a compile-time check
 * keeps valid. Details are copied on write: copies of a Status share them until one asks for the
 * mutable reference.
 */
#include "common/status.h"

#include <nlohmann/json.hpp>

#include <array>
#include <cstddef>

namespace quorvel {

namespace {

struct CodeInfo {
  Code code;
  std::string_view name;
  int http_status;
};

// One row per code, in the enum's order.
constexpr std::array<CodeInfo, 23> kCodes{{
    {Code::kOk, "ok", 200},
    {Code::kCancelled, "cancelled", 499},
    {Code::kUnknown, "unknown", 500},
    {Code::kInvalidArgument, "invalid-argument", 400},
    {Code::kDeadlineExceeded, "deadline-exceeded", 504},
    {Code::kNotFound, "not-found", 404},
    {Code::kAlreadyExists, "already-exists", 409},
    {Code::kPermissionDenied, "permission-denied", 403},
    {Code::kResourceExhausted, "resource-exhausted", 429},
    {Code::kFailedPrecondition, "failed-precondition", 400},
    {Code::kAborted, "aborted", 409},
    {Code::kOutOfRange, "out-of-range", 400},
    {Code::kUnimplemented, "unimplemented", 501},
    {Code::kInternal, "internal", 500},
    {Code::kUnavailable, "unavailable", 503},
    {Code::kDataLoss, "data-loss", 500},
    {Code::kUnauthenticated, "unauthenticated", 401},
    {Code::kAuthInvalidEmail, "auth/invalid-email", 400},
    {Code::kAuthInvalidCredential, "auth/invalid-credential", 400},
    {Code::kAuthMissingPassword, "auth/missing-password", 400},
    {Code::kAuthTooManyRequests, "auth/too-many-requests", 429},
    {Code::kAuthUserDisabled, "auth/user-disabled", 403},
    {Code::kAuthUserTokenExpired, "auth/user-token-expired", 401},
}};

constexpr bool in_enum_order() {
  for (std::size_t i = 0; i < kCodes.size(); ++i) {
    if (static_cast<std::size_t>(kCodes[i].code) != i) return false;
  }
  return true;
}
static_assert(in_enum_order(), "kCodes lists the codes in the enum's order");

// A code appended to the enum needs a row and a larger array size above; without them it is
// answered here as kUnknown, with status 500.
const CodeInfo& info(Code code) {
  const auto index = static_cast<std::size_t>(code);
  return index < kCodes.size() ? kCodes[index] : kCodes[static_cast<std::size_t>(Code::kUnknown)];
}

}  // namespace

std::string_view code_name(Code code) { return info(code).name; }

int http_status(Code code) { return info(code).http_status; }

// An empty object is stored as a null pointer, the same state as a Status built without details.
Status::Status(Code code, std::string message, nlohmann::json details)
    : code_(code),
      message_(std::move(message)),
      details_(details.is_object() && details.empty()
                   ? nullptr
                   : std::make_shared<nlohmann::json>(std::move(details))) {}

const nlohmann::json& Status::details() const {
  static const nlohmann::json kNone = nlohmann::json::object();
  return details_ ? *details_ : kNone;
}

nlohmann::json& Status::details() {
  if (!details_) {
    details_ = std::make_shared<nlohmann::json>(nlohmann::json::object());
  } else if (details_.use_count() > 1) {
    // With two copies sharing the details, use_count is 2: this one gets its own object before the
    // caller can change it, and the other keeps the old one.
    details_ = std::make_shared<nlohmann::json>(*details_);
  }
  return *details_;
}

nlohmann::json Status::to_json() const {
  // The constructor stores a JSON null as given, so it is replaced below to keep "details" an
  // object on the wire.
  const auto& shown = details();
  return {{"error",
           {{"code", std::string(code_name(code_))},
            {"message", message_},
            {"details", shown.is_null() ? nlohmann::json::object() : shown}}}};
}

}  // namespace quorvel
