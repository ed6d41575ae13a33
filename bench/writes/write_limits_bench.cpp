// The costliest writes the write limits let through, and the refusal of those beyond them, taken
// through the server's own steps: parse the body, decode each write's head, check the caller's
// right to write there, decode the values, commit on a real SQLite store under the access rules.
// Prints the median and worst time of each case.
#include "domains/registry.h"
#include "store/store.h"
#include "store/value_codec.h"

#include <unistd.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace {

using nlohmann::json;
using quorvel::auth::Caller;
namespace store = quorvel::store;
using quorvel::Status;

// Times commits on a temporary SQLite store and prints a result code beside each timing. Cases
// under the access rules go through Server::commit as serialised bodies, from JSON text to stored
// write; the trusted ones hand decoded writes straight to the store. A case is a callable
// returning an outcome, which report runs several times. The cases share one store, seeded with a
// small profile and a document holding 50,000 values, so the writes on the latter are chosen to
// leave that array as it was.
struct Outcome {
  std::string code;  // "ok" or the error code
  std::string message;
};

// What the server does with POST /v1/commit, minus the socket.
class Server {
 public:
  explicit Server(const std::filesystem::path& dir)
      : store_(std::move(*store::open_sqlite_store({dir, quorvel::domains::indexed_fields()}))),
        rules_(quorvel::domains::access_rules()) {}

  // Commits made directly on the store carry no authorize callback; the seeding and the trusted
  // cases use it that way.
  store::Store& store() { return *store_; }

  // Works in two passes, so that the caller's right is checked for every write before the values
  // of a single one are decoded. The first failure ends the commit and becomes its outcome.
  Outcome commit(const std::optional<Caller>& caller, const std::string& body) {
    auto parsed = store::parse_json(body);
    if (!parsed.ok()) return fail(parsed.status());
    const auto& writes = (*parsed)["writes"];
    store::CommitRequest request;
    for (const auto& wire : writes) {
      auto head = store::decode_write_head(wire);
      if (!head.ok()) return fail(head.status());
      if (auto verdict = rules_.may_attempt_write(caller, *head); !verdict.ok())
        return fail(verdict);
      // Heads are kept in the order of the wire writes; the second pass relies on it to match them
      // by index.
      request.writes.push_back(std::move(*head));
    }
    for (std::size_t i = 0; i < writes.size(); ++i) {
      if (auto s = store::decode_write_values(writes[i], request.writes[i]); !s.ok())
        return fail(s);
    }
    if (caller) {
      // The second check, made with the change itself and a view of the data, which the first
      // could not have. The callback copies the caller but points to this object, whose rules must
      // outlive the commit; waiting for the result ensures that.
      request.authorize = [this, caller](const store::Write& write, const store::Change& change,
                                         store::ReadView& view) {
        return rules_.can_write(caller, write, change, view);
      };
    }
    auto result = store_->commit_and_wait(std::move(request));
    if (!result.ok()) return fail(result.status());
    // The message stays empty, so report prints no second line.
    return {"ok"};
  }

 private:
  static Outcome fail(const Status& status) {
    return {std::string(code_name(status.code())), status.message()};
  }

  std::unique_ptr<store::Store> store_;
  quorvel::rules::AccessRules rules_;
};

// Serialises ahead of the timing: the cases measure parsing this text, not producing it.
std::string commit_body(const json& writes) { return json{{"writes", writes}}.dump(); }

// The fields are an array of path and value pairs, so a caller wraps even a single one in an
// array.
json update(const std::string& path, json fields) {
  return {{"op", "update"}, {"path", path}, {"fields", std::move(fields)}};
}

// One write adding count values to the field a. A count of 3 gives u0, u1 and u2.
json array_union(const std::string& path, int count, int first = 0) {
  json elements = json::array();
  for (int i = 0; i < count; ++i) elements.push_back("u" + std::to_string(first + i));
  json field = {{"path", "a"}, {"value", {{"$arrayUnion", elements}}}};
  return update(path, json::array({field}));
}

// Building the input is the caller's business and stays untimed. The code and message printed are
// those of the last run, and runs must be at least 1 for the median to exist. With 20 runs the
// median is the eleventh fastest, with 5 the third.
void report(const char* name, int runs, const std::function<Outcome()>& run) {
  std::vector<double> ms;
  std::string code;
  std::string message;
  for (int i = 0; i < runs; ++i) {
    const auto start = std::chrono::steady_clock::now();
    auto outcome = run();
    code = outcome.code;
    message = outcome.message;
    ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                     .count());
  }
  std::sort(ms.begin(), ms.end());
  std::printf("%-72s %-18s median %8.2f ms   worst %8.2f ms\n", name, code.c_str(),
              ms[ms.size() / 2], ms.back());
  if (!message.empty()) std::printf("    %s\n", message.c_str());
}

}  // namespace

int main() {
  // The process id keeps two benches running at once out of each other's directory.
  const auto dir = std::filesystem::temp_directory_path() /
                   ("quorvel-write-limits-bench-" + std::to_string(::getpid()));
  std::filesystem::remove_all(dir);
  {
    // The inner scope destroys the server, and its store with it, before the directory is removed.
    Server server(dir);
    // The caller's id and organisation match the profile path below, so the member cases write to
    // the caller's own profile.
    const Caller member{"u1", "o1", {{"orgId", "o1"}}};
    const std::string profile = "orgs/o1/users/u1";
    const std::string scratch = "scratch/big";
    {
      // Goes to the store directly, without rules; a failed seed ends the program with 1, as the
      // later cases depend on it.
      store::CommitRequest seed;
      seed.writes.push_back(*store::decode_write(
          json{{"op", "set"}, {"path", profile}, {"data", {{"pseudo", "Marie"}}}}));
      json big = json::array();
      for (int i = 0; i < 50'000; ++i) big.push_back("x" + std::to_string(i));
      seed.writes.push_back(
          *store::decode_write(json{{"op", "set"}, {"path", scratch}, {"data", {{"a", big}}}}));
      if (!server.store().commit_and_wait(std::move(seed)).ok()) return 1;
    }

    std::printf("Beyond the limits (refused before any work that grows with the input):\n");
    const auto anonymous_union = commit_body(json::array({array_union(profile, 80'000)}));
    report("anonymous commit, one $arrayUnion of 80,000 values", 5,
           [&] { return server.commit(std::nullopt, anonymous_union); });
    const auto member_union = commit_body(json::array({array_union(profile, 80'000)}));
    report("member commit, one $arrayUnion of 80,000 values", 5,
           [&] { return server.commit(member, member_union); });
    json many_fields = json::array();
    for (int i = 0; i < 30'000; ++i) {
      // A path of two segments, so each entry sets one key inside featuresSeen and counts as a
      // field path of its own.
      many_fields.push_back(
          {{"path", json::array({"featuresSeen", "f" + std::to_string(i)})}, {"value", true}});
    }
    const auto too_many = commit_body(json::array({update(profile, many_fields)}));
    report("member update with 30,000 field paths", 5,
           [&] { return server.commit(member, too_many); });

    std::printf("Within the limits (the worst each limit lets through):\n");
    json at_cap = json::array();
    // Built from the store's own constant, so the case stays exactly at the cap if the cap
    // changes.
    for (std::size_t i = 0; i < store::kMaxFieldsPerWrite; ++i) {
      at_cap.push_back(
          {{"path", json::array({"featuresSeen", "f" + std::to_string(i)})}, {"value", true}});
    }
    const auto fields_at_cap = commit_body(json::array({update(profile, at_cap)}));
    report("member update with 1,000 field paths (the cap)", 20,
           [&] { return server.commit(member, fields_at_cap); });
    // The element count sits at the cap and not above it, which leaves the refusal to the rules.
    const auto own_union =
        commit_body(json::array({array_union(profile, store::kMaxArrayTransformElements)}));
    report("member $arrayUnion of 1,000 values on the profile (rules refuse)", 20,
           [&] { return server.commit(member, own_union); });
    // Trusted commits (no rules): the transforms themselves, next to a plain write of the same
    // document (reading, copying, encoding and storing ~500 KB costs the same for any write).
    json plain_field = {{"path", "n"}, {"value", 1}};
    const auto plain_write = update(scratch, json::array({plain_field}));
    // Decoding the write is timed here and in the next two cases, while JSON parsing and rules are
    // not, so the three compare directly.
    report("baseline: plain update of one field of that 50,000-element document", 20, [&] {
      store::CommitRequest request;
      request.writes.push_back(*store::decode_write(plain_write));
      auto r = server.store().commit_and_wait(std::move(request));
      return Outcome{r.ok() ? "ok" : std::string(code_name(r.status().code())), ""};
    });
    // Values already present, and values absent: the document keeps its size from run to run.
    json present = json::array();
    json absent = json::array();
    for (int i = 0; i < 1000; ++i) {
      // Steps of 50 give x0 to x49950, all among the seeded x0 to x49999. The z values occur
      // nowhere in that array.
      present.push_back("x" + std::to_string(i * 50));
      absent.push_back("z" + std::to_string(i));
    }
    json union_field = {{"path", "a"}, {"value", {{"$arrayUnion", present}}}};
    const auto union_write = update(scratch, json::array({union_field}));
    report("$arrayUnion of 1,000 values (all present) onto that array of 50,000", 20, [&] {
      store::CommitRequest request;
      request.writes.push_back(*store::decode_write(union_write));
      auto r = server.store().commit_and_wait(std::move(request));
      return Outcome{r.ok() ? "ok" : std::string(code_name(r.status().code())), ""};
    });
    json remove_field = {{"path", "a"}, {"value", {{"$arrayRemove", absent}}}};
    const auto remove_write = update(scratch, json::array({remove_field}));
    report("$arrayRemove of 1,000 values (none present) from that array of 50,000", 20, [&] {
      store::CommitRequest request;
      request.writes.push_back(*store::decode_write(remove_write));
      auto r = server.store().commit_and_wait(std::move(request));
      return Outcome{r.ok() ? "ok" : std::string(code_name(r.status().code())), ""};
    });
    json full_commit = json::array();
    for (std::size_t w = 0; w < store::kMaxWritesPerCommit; ++w) {
      // Turns the update into a set: the transform is copied from fields into data, and fields is
      // erased after that. Each write has its own document, so by the label a commit carries 500
      // times 1,000 values.
      full_commit.push_back(array_union("scratch/d" + std::to_string(w), 1000));
      full_commit.back()["op"] = "set";
      full_commit.back()["data"] = {{"a", full_commit.back()["fields"][0]["value"]}};
      full_commit.back().erase("fields");
    }
    report("commit of 500 sets, each a $arrayUnion of 1,000 values", 5, [&] {
      store::CommitRequest request;
      for (const auto& w : full_commit) request.writes.push_back(*store::decode_write(w));
      auto r = server.store().commit_and_wait(std::move(request));
      return Outcome{r.ok() ? "ok" : std::string(code_name(r.status().code())), ""};
    });
    // Closed explicitly while the server object still exists, ahead of deleting the files.
    server.store().close();
  }
  std::filesystem::remove_all(dir);
  return 0;
}
