// Errors as values, for every part of the server: a code, a French message meant for the member,
// and optional details. One table gives each code its wire name and its HTTP status.
#pragma once

#include <nlohmann/json_fwd.hpp>

#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

namespace quorvel {

enum class Code {
  kOk,
  kCancelled,
  kUnknown,
  kInvalidArgument,
  kDeadlineExceeded,
  kNotFound,
  kAlreadyExists,
  kPermissionDenied,
  kResourceExhausted,
  kFailedPrecondition,
  kAborted,
  kOutOfRange,
  kUnimplemented,
  kInternal,
  kUnavailable,
  kDataLoss,
  kUnauthenticated,
  // Account errors, named "auth/…" on the wire.
  kAuthInvalidEmail,
  kAuthInvalidCredential,
  kAuthMissingPassword,
  kAuthTooManyRequests,
  kAuthUserDisabled,
  kAuthUserTokenExpired,
};

// The wire name of a code: "invalid-argument", "auth/invalid-credential", ...
std::string_view code_name(Code code);
// The HTTP status that carries a code.
int http_status(Code code);

// The details are a JSON object kept behind a pointer, so that this header needs only the JSON
// library's declarations: most files that pass errors around never look at details.
class Status {
 public:
  Status() = default;
  Status(Code code, std::string message) : code_(code), message_(std::move(message)) {}
  Status(Code code, std::string message, nlohmann::json details);

  static Status Ok() { return {}; }
  [[nodiscard]] bool ok() const { return code_ == Code::kOk; }
  [[nodiscard]] Code code() const { return code_; }
  [[nodiscard]] const std::string& message() const { return message_; }
  // An object; empty when none were given.
  [[nodiscard]] const nlohmann::json& details() const;
  // The details to add to (copies of this status keep theirs).
  nlohmann::json& details();

  // `{"error":{"code","message","details"}}`.
  [[nodiscard]] nlohmann::json to_json() const;

 private:
  Code code_ = Code::kOk;
  std::string message_;
  std::shared_ptr<nlohmann::json> details_;  // shared between copies until one adds to them
};

inline Status invalid_argument(std::string message) {
  return {Code::kInvalidArgument, std::move(message)};
}
inline Status permission_denied(std::string message = "Accès refusé.") {
  return {Code::kPermissionDenied, std::move(message)};
}

// A value or the error that prevented it.
template <typename T>
class Result {
 public:
  Result(T value) : state_(std::move(value)) {}         // NOLINT(google-explicit-constructor)
  Result(Status status) : state_(std::move(status)) {}  // NOLINT(google-explicit-constructor)

  [[nodiscard]] bool ok() const { return std::holds_alternative<T>(state_); }
  // The error; an ok status when there is a value.
  [[nodiscard]] const Status& status() const {
    static const Status kOk;
    return ok() ? kOk : std::get<Status>(state_);
  }
  T& value() & { return std::get<T>(state_); }
  const T& value() const& { return std::get<T>(state_); }
  T&& value() && { return std::get<T>(std::move(state_)); }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }
  T& operator*() & { return value(); }
  const T& operator*() const& { return value(); }
  T&& operator*() && { return std::move(*this).value(); }

 private:
  std::variant<T, Status> state_;
};

inline const Status& status_of(const Status& status) { return status; }
template <typename T>
const Status& status_of(const Result<T>& result) {
  return result.status();
}

}  // namespace quorvel

// Returns the error of a Status or Result expression from the enclosing function.
#define RETURN_IF_ERROR(expr)                                                  \
  do {                                                                         \
    auto&& quorvel_checked_ = (expr);                                          \
    if (!quorvel_checked_.ok()) return ::quorvel::status_of(quorvel_checked_); \
  } while (false)

// `ASSIGN_OR_RETURN(auto x, f());` declares x with f()'s value, or returns f()'s error.
#define ASSIGN_OR_RETURN(lhs, expr) \
  QUORVEL_ASSIGN_OR_RETURN_(QUORVEL_CONCAT_(quorvel_result_, __LINE__), lhs, expr)
#define QUORVEL_CONCAT_(a, b) QUORVEL_CONCAT_INNER_(a, b)
#define QUORVEL_CONCAT_INNER_(a, b) a##b
// NOLINTBEGIN(bugprone-macro-parentheses): `lhs` is a declaration, `result` a name
#define QUORVEL_ASSIGN_OR_RETURN_(result, lhs, expr) \
  auto result = (expr);                              \
  if (!result.ok()) return result.status();          \
  lhs = std::move(result).value()
// NOLINTEND(bugprone-macro-parentheses)
