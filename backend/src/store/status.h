// Errors as values: a canonical error code, a French message and optional details.
#pragma once

#include <nlohmann/json.hpp>

#include <string>
#include <string_view>
#include <utility>
#include <variant>

namespace quorvel::store {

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
};

// The canonical wire name of a code ("invalid-argument", ...).
std::string_view code_name(Code code);
// The HTTP status that carries a code.
int http_status(Code code);

class Status {
 public:
  Status() = default;
  Status(Code code, std::string message, nlohmann::json details = nlohmann::json::object())
      : code_(code), message_(std::move(message)), details_(std::move(details)) {}

  static Status Ok() { return {}; }
  [[nodiscard]] bool ok() const { return code_ == Code::kOk; }
  [[nodiscard]] Code code() const { return code_; }
  [[nodiscard]] const std::string& message() const { return message_; }
  [[nodiscard]] const nlohmann::json& details() const { return details_; }
  nlohmann::json& details() { return details_; }

  // `{"error":{"code","message","details"}}`.
  [[nodiscard]] nlohmann::json to_json() const;

 private:
  Code code_ = Code::kOk;
  std::string message_;
  nlohmann::json details_ = nlohmann::json::object();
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
  [[nodiscard]] const Status& status() const { return std::get<Status>(state_); }
  T& value() { return std::get<T>(state_); }
  const T& value() const { return std::get<T>(state_); }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }
  T& operator*() { return value(); }
  const T& operator*() const { return value(); }

 private:
  std::variant<T, Status> state_;
};

}  // namespace quorvel::store
