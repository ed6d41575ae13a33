#include "store/commit_checks.h"

#include "store/value_codec.h"
#include "store/write.h"

#include <nlohmann/json.hpp>

namespace quorvel::store {

Status check_commit(const CommitRequest& request, const CurrentDocument& current) {
  Status status = Status::Ok();
  for (const auto& read : request.reads) {
    auto document = current(read.path);
    if (!document.ok()) {
      status = document.status();
      break;
    }
    if (document->version != read.version) {
      status = Status(Code::kAborted, "Conflit de transaction, réessayez.", {{"path", read.path}});
      break;
    }
  }
  if (request.writes.empty() && status.ok()) status = invalid_argument("Aucune écriture.");
  if (request.authorize && request.writes.size() > kMaxWritesPerCommit) {
    status = invalid_argument("500 écritures au plus par validation.");
  }
  if (request.writes.size() > kMaxServerWritesPerCommit) {
    status = invalid_argument("20 000 écritures au plus par validation.");
  }
  return status;
}

Result<CheckedWrite> check_write(const Write& write, Document current, const CommitRequest& request,
                                 const CommitResult& commit, ReadView& view) {
  // The rules judge the write the caller asked for, before anything says what exists: a
  // create-only write sees no document before, and an update of a missing document sees none
  // either (applied to an empty one). A caller the rules refuse thus learns nothing of what
  // exists; preconditions and existence are checked after them.
  CheckedWrite checked;
  Change& change = checked.change;
  change.before = std::move(current);
  const bool existed = change.before.exists;
  const Timestamp existing_update_time = change.before.update_time;
  if (requires_absent(write) && existed) {
    change.before = Document();
    change.before.path = write.path.text;
  }
  static const Map kNoFields;
  const Map* base = change.before.exists             ? change.before.data.get()
                    : write.op == Write::Op::kUpdate ? &kNoFields
                                                     : nullptr;
  auto applied = apply_write(write, base, commit.commit_time);
  if (!applied.ok()) {
    Status status = applied.status();
    status.details()["path"] = write.path.text;
    return status;
  }
  change.after.path = write.path.text;
  if (applied->has_value()) {
    change.after.exists = true;
    change.after.data = std::make_shared<const Map>(std::move(**applied));
    change.after.create_time =
        change.before.exists ? change.before.create_time : commit.commit_time;
    change.after.update_time = commit.commit_time;
    change.after.version = commit.sequence;
  }
  if (request.authorize) {
    if (Status verdict = request.authorize(write, change, view); !verdict.ok()) return verdict;
  }
  if (Status status = check_precondition(write, existed, existing_update_time); !status.ok()) {
    status.details()["path"] = write.path.text;
    return status;
  }
  // The precondition held: the change judged above is the real one.
  if (change.after.exists) {
    checked.encoded_after = encode_map(*change.after.data);
    if (checked.encoded_after.size() > kMaxDocumentBytes) {
      return Status{Code::kInvalidArgument,
                    "Document trop volumineux (1 Mio au plus).",
                    {{"path", write.path.text}}};
    }
  }
  return checked;
}

}  // namespace quorvel::store
