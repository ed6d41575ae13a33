/*
 * Gathers writes from typed values and hands them over as one commit, as several, or as a plain
 * list. The methods that take a path go through push, which checks it and keeps the first error in
 * status_; commit, commit_in_slices and take return that error before any write leaves the batch.
 * These three need an rvalue and move the writes out, so they use the batch up.
 */
#include "store/write_batch.h"

#include <algorithm>

namespace quorvel::store {

WriteBatch& WriteBatch::push(std::string_view path, Write write) {
  auto parsed = parse_document_path(path);
  if (!parsed.ok()) {
    if (status_.ok()) status_ = parsed.status();
    return *this;
  }
  write.path = std::move(*parsed);
  writes_.push_back(std::move(write));
  return *this;
}

WriteBatch& WriteBatch::set(std::string_view path, Map data, bool merge) {
  return push(path, set_write({}, std::move(data), merge));
}

WriteBatch& WriteBatch::create(std::string_view path, Map data) {
  return push(path, create_write({}, std::move(data)));
}

WriteBatch& WriteBatch::update(std::string_view path,
                               std::vector<std::pair<FieldPath, Value>> fields) {
  return push(path, update_write({}, std::move(fields)));
}

WriteBatch& WriteBatch::remove(std::string_view path) {
  Write write;
  write.op = Write::Op::kDelete;
  return push(path, std::move(write));
}

// Replaces the precondition of the last write held. After a refused path that is the write before
// it, but the kept error then stops the whole batch.
WriteBatch& WriteBatch::unless_changed_since(const Document& read) {
  if (writes_.empty()) return *this;
  auto& precondition = writes_.back().precondition;
  if (read.exists) {
    precondition = {Precondition::Kind::kUpdateTime, read.update_time};
  } else {
    precondition = {Precondition::Kind::kNotExists, {}};
  }
  return *this;
}

WriteBatch& WriteBatch::add(Write write) {
  writes_.push_back(std::move(write));
  return *this;
}

WriteBatch& WriteBatch::append(WriteBatch other) {
  if (status_.ok()) status_ = other.status_;
  for (auto& write : other.writes_) writes_.push_back(std::move(write));
  return *this;
}

Status WriteBatch::commit(Store& store) && {
  if (!status_.ok()) return status_;
  if (writes_.empty()) return Status::Ok();
  auto done = store.commit_and_wait(CommitRequest{
      .writes = std::move(writes_), .reads = {}, .authorize = {}, .rebuildable = rebuildable_});
  return done.ok() ? Status::Ok() : done.status();
}

Status WriteBatch::commit_in_slices(Store& store, std::size_t per_commit) && {
  if (!status_.ok()) return status_;
  // A step of zero would never advance the loop, hence the lower bound of 1. 1200 writes at 500 go
  // as 500, 500 and 200; when a slice fails, those before it stay committed.
  per_commit = std::clamp<std::size_t>(per_commit, 1, kMaxWritesPerCommit);
  for (std::size_t start = 0; start < writes_.size(); start += per_commit) {
    CommitRequest request;
    const std::size_t end = std::min(writes_.size(), start + per_commit);
    for (std::size_t i = start; i < end; ++i) request.writes.push_back(std::move(writes_[i]));
    auto done = store.commit_and_wait(std::move(request));
    if (!done.ok()) return done.status();
  }
  return Status::Ok();
}

Result<std::vector<Write>> WriteBatch::take() && {
  if (!status_.ok()) return status_;
  return std::move(writes_);
}

}  // namespace quorvel::store
