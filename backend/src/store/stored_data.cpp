#include "store/stored_data.h"

#include "store/value_codec.h"

#include <spdlog/spdlog.h>
#include <nlohmann/json.hpp>

namespace quorvel::store {

void UndecodableLog::report(const std::string& path) {
  {
    std::lock_guard lock(mutex_);
    if (!reported_.insert(path).second) return;
  }
  spdlog::error(
      "stored document {} cannot be decoded; reads leave it out (see `quorvel-server admin "
      "check`)",
      path);
}

bool decodes(std::string_view stored, Map& data) {
  auto json = parse_json(stored, 1000);
  if (!json.ok()) return false;
  auto decoded = decode_map(*json);
  if (!decoded.ok()) return false;
  data = std::move(*decoded);
  return true;
}

}  // namespace quorvel::store
