// How many writes one commit may carry: rules-checked commits (clients) at most 500, server code
// more, so that a large game's reveal stays one atomic commit.
#include "store/store.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

namespace quorvel::store {
namespace {

namespace fs = std::filesystem;

// Commits a given number of small writes to a fresh SQLite store and checks whether the whole
// batch is accepted or refused. Each case has its own folder, emptied before and after, and the
// store is closed before the folder is removed.
struct SizeCase {
  const char* name;
  bool checked_by_rules;
  std::size_t writes;
  bool accepted;
};

void PrintTo(const SizeCase& size_case, std::ostream* out) { *out << size_case.name; }

class CommitSizeTest : public ::testing::TestWithParam<SizeCase> {};

TEST_P(CommitSizeTest, AcceptsUpToTheCallersLimit) {
  const auto& size_case = GetParam();
  // The process id and case name keep parallel runs apart.
  const auto dir = fs::temp_directory_path() /
                   ("quorvel-commit-size-" + std::to_string(::getpid()) + "-" + size_case.name);
  fs::remove_all(dir);
  {
    auto store = open_sqlite_store({dir, {}});
    ASSERT_TRUE(store.ok());
    CommitRequest request;
    for (std::size_t i = 0; i < size_case.writes; ++i) {
      Write write;
      write.path = *parse_path("c/d" + std::to_string(i));
      write.data = {{"n", static_cast<std::int64_t>(i)}};
      request.writes.push_back(std::move(write));
    }
    // The callback allows everything, so a refusal can only come from the number of writes. Its
    // presence alone selects the lower limit.
    if (size_case.checked_by_rules) {
      request.authorize = [](const Write&, const Change&, ReadView&) { return Status::Ok(); };
    }
    const auto committed = (*store)->commit_and_wait(std::move(request));
    EXPECT_EQ(committed.ok(), size_case.accepted) << committed.status().message();
    // All or nothing: a refused commit leaves no document behind.
    const auto last = (*store)->get("c/d" + std::to_string(size_case.writes - 1));
    ASSERT_TRUE(last.ok());
    // Looks at the last document, c/d500 for 501 writes, which would be missing if the batch had
    // been cut at the limit.
    EXPECT_EQ(last->exists, size_case.accepted);
    if (!size_case.accepted) EXPECT_EQ(committed.status().code(), Code::kInvalidArgument);
  }
  fs::remove_all(dir);
}

// 501 fails with rules, yet 2001 passes without them. Case names become test names, so they may
// hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Limits, CommitSizeTest,
                         ::testing::Values(SizeCase{"client_at_limit", true, 500, true},
                                           SizeCase{"client_past_limit", true, 501, false},
                                           SizeCase{"server_past_client_limit", false, 2001, true},
                                           SizeCase{"server_past_its_limit", false, 20001, false}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace quorvel::store
