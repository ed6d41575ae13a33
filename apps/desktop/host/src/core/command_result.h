#pragma once

#include <functional>
#include <string>
#include <utility>

#include <nlohmann/json.hpp>

namespace quorvel::host {

// Why a page command failed; sent to the page as `error.kind`.
enum class ErrorKind {
  kNotAllowed,      // not granted to the calling window
  kInvalidArgs,     // an argument is missing or unusable
  kUnknownCommand,  // granted group, but no such operation exists
  kUnsupported,     // granted, but this host does not provide it
  kFailed,          // the operation ran and failed
};

const char* ErrorKindName(ErrorKind kind);

// The outcome of one page command: a JSON value, or an error. Errors are values.
class CommandResult {
 public:
  static CommandResult Ok(nlohmann::json value = nullptr) {
    return CommandResult(true, std::move(value), ErrorKind::kFailed, {});
  }
  static CommandResult Error(ErrorKind kind, std::string message) {
    return CommandResult(false, nullptr, kind, std::move(message));
  }

  bool ok() const { return ok_; }
  const nlohmann::json& value() const { return value_; }
  ErrorKind error_kind() const { return kind_; }
  const std::string& message() const { return message_; }

  // {"ok":true,"value":...} or {"ok":false,"error":{"kind":...,"message":...}}
  nlohmann::json ToReply() const;

 private:
  CommandResult(bool ok, nlohmann::json value, ErrorKind kind, std::string message)
      : ok_(ok), value_(std::move(value)), kind_(kind), message_(std::move(message)) {}

  bool ok_;
  nlohmann::json value_;
  ErrorKind kind_;
  std::string message_;
};

// Receives the outcome of a command; may be called later, always on the main thread.
using Reply = std::function<void(CommandResult)>;

}  // namespace quorvel::host
