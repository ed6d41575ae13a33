// Stored document data as every engine reads it back: decoding the stored wire text, and the log
// of stored documents that cannot be decoded.
#pragma once

#include "store/value.h"

#include <functional>
#include <mutex>
#include <set>
#include <string>
#include <string_view>

namespace quorvel::store {

// Stored documents that cannot be decoded (written by a faulty version, or edited by hand). Reads
// leave them out instead of failing every query of their collection; each is logged once, by
// path only, and `quorvel-server admin check` lists them all.
class UndecodableLog {
 public:
  void report(const std::string& path);

 private:
  std::mutex mutex_;
  std::set<std::string, std::less<>> reported_;
};

// Whether a row's stored data decodes; `data` receives it when it does.
bool decodes(std::string_view stored, Map& data);

}  // namespace quorvel::store
