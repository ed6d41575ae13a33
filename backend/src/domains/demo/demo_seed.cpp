/*
 * Gathers the documents missing from the store into one batch, commits them together, then runs
 * the queued steps in order, stopping at the first that fails.
 */
#include "domains/demo/demo_seed.h"

namespace quorvel::domains::demo {

Result<bool> DemoSeed::exists(std::string_view path) {
  ASSIGN_OR_RETURN(auto document, store_.get(path));
  return document.exists;
}

Status DemoSeed::create_missing(std::string_view path, store::Map data) {
  ASSIGN_OR_RETURN(const bool found, exists(path));
  // The check reads the store, not the documents still waiting in the batch.
  if (!found) writes_.create(path, std::move(data));
  return Status::Ok();
}

Status DemoSeed::commit_documents() {
  auto done = std::move(writes_).commit(store_);
  // The commit consumed the batch, so a fresh one replaces it whether or not the commit succeeded.
  writes_ = store::WriteBatch();
  return done;
}

Status DemoSeed::run_follow_ups() {
  for (const auto& step : follow_ups_) {
    if (auto done = step(); !done.ok()) return done;
  }
  return Status::Ok();
}

std::uint32_t stable_draw(std::string_view text, int salt) {
  // 32-bit FNV-1a with the salt mixed into the starting value: one text gives a different draw per
  // salt, and the same on every platform.
  std::uint32_t hash = 2166136261U ^ static_cast<std::uint32_t>(salt);
  for (const char c : text) hash = (hash ^ static_cast<unsigned char>(c)) * 16777619U;
  return hash;
}

}  // namespace quorvel::domains::demo
