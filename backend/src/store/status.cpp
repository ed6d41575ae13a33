/*
 * Translates status codes for clients: into a stable text name, an HTTP status and a JSON error
 * body. The body carries the name, the message and the details; the HTTP status is worked out
 * separately from the same code.
 */
#include "store/status.h"

namespace quorvel::store {

// The switch has no default, which lets compilers warn when a new code lacks a name. The last
// return serves values outside the enum. The views point at string literals, so they stay valid.
std::string_view code_name(Code code) {
  switch (code) {
    case Code::kOk:
      return "ok";
    case Code::kCancelled:
      return "cancelled";
    case Code::kUnknown:
      return "unknown";
    case Code::kInvalidArgument:
      return "invalid-argument";
    case Code::kDeadlineExceeded:
      return "deadline-exceeded";
    case Code::kNotFound:
      return "not-found";
    case Code::kAlreadyExists:
      return "already-exists";
    case Code::kPermissionDenied:
      return "permission-denied";
    case Code::kResourceExhausted:
      return "resource-exhausted";
    case Code::kFailedPrecondition:
      return "failed-precondition";
    case Code::kAborted:
      return "aborted";
    case Code::kOutOfRange:
      return "out-of-range";
    case Code::kUnimplemented:
      return "unimplemented";
    case Code::kInternal:
      return "internal";
    case Code::kUnavailable:
      return "unavailable";
    case Code::kDataLoss:
      return "data-loss";
    case Code::kUnauthenticated:
      return "unauthenticated";
  }
  return "unknown";
}

// Several codes share a status, so it cannot be turned back into a code: already-exists and
// aborted both give 409, and the name in the body tells them apart.
int http_status(Code code) {
  switch (code) {
    case Code::kOk:
      return 200;
    case Code::kInvalidArgument:
    case Code::kFailedPrecondition:
    case Code::kOutOfRange:
      return 400;
    case Code::kUnauthenticated:
      return 401;
    case Code::kPermissionDenied:
      return 403;
    case Code::kNotFound:
      return 404;
    case Code::kAlreadyExists:
    case Code::kAborted:
      return 409;
    case Code::kResourceExhausted:
      return 429;
    case Code::kCancelled:
      // Not a standard HTTP status; servers use it by convention for a request the client gave up.
      return 499;
    case Code::kUnimplemented:
      return 501;
    case Code::kUnavailable:
      return 503;
    case Code::kDeadlineExceeded:
      return 504;
    case Code::kUnknown:
    case Code::kInternal:
    case Code::kDataLoss:
      return 500;
  }
  return 500;
}

nlohmann::json Status::to_json() const {
  // The JSON library reads a braced list of pairs that start with strings as an object, so this
  // gives an "error" object with three members.
  return {
      {"error",
       {{"code", std::string(code_name(code_))}, {"message", message_}, {"details", details_}}}};
}

}  // namespace quorvel::store
