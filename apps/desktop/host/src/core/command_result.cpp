/*
 * Turns a command's outcome into the JSON reply for the page.
 */
#include "core/command_result.h"

namespace quorvel::host {

const char* ErrorKindName(ErrorKind kind) {
  switch (kind) {
    case ErrorKind::kNotAllowed:
      return "not-allowed";
    case ErrorKind::kInvalidArgs:
      return "invalid-args";
    case ErrorKind::kUnknownCommand:
      return "unknown-command";
    case ErrorKind::kUnsupported:
      return "unsupported";
    case ErrorKind::kFailed:
      return "failed";
  }
  // Reached only by a value outside the enum; having no `default` lets compilers warn when a new
  // kind lacks a case.
  return "failed";
}

nlohmann::json CommandResult::ToReply() const {
  if (ok_) return {{"ok", true}, {"value", value_}};
  return {{"ok", false}, {"error", {{"kind", ErrorKindName(kind_)}, {"message", message_}}}};
}

}  // namespace quorvel::host
