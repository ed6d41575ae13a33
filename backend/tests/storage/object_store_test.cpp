// The object store on its own: removal under a prefix (account deletion) and the clean-up of what
// a crash can leave behind.
#include "storage/object_store.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace quorvel::storage {
namespace {

namespace fs = std::filesystem;

// Exercises an ObjectStore on a real temporary directory, one per test. Tests write through the
// store, then check both what it reports and which blob files are on disk. Reopening on the same
// directory stands in for a restart, which is when leftovers are swept.
class ObjectStoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id and test name keep tests that run in parallel out of each other's
    // directories.
    data_dir_ = fs::temp_directory_path() /
                ("quorvel-objects-" + std::to_string(::getpid()) + "-" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // A killed run may have left a directory under a process id that is now reused.
    fs::remove_all(data_dir_);
    reopen();
  }
  void TearDown() override {
    store_.reset();
    fs::remove_all(data_dir_);
  }
  void reopen() {
    // The old store is destroyed first, so two instances never have the same directory open.
    store_.reset();
    auto opened = ObjectStore::open(data_dir_);
    ASSERT_TRUE(opened.ok()) << opened.status().message();
    store_ = std::move(opened.value());
  }
  StoredObject put(const std::string& name, const std::string& bytes) {
    auto stored = store_->put(name, bytes, "image/png", std::nullopt);
    EXPECT_TRUE(stored.ok());
    // EXPECT_TRUE does not stop the test, so a failed put yields an empty object instead of
    // reading a value that is not there.
    return stored.ok() ? stored.value() : StoredObject{};
  }
  bool exists(const std::string& name) {
    auto found = store_->find(name);
    // A lookup that fails counts as absent, just like a name that is not found.
    return found.ok() && found.value().has_value();
  }
  std::size_t blob_count() {
    // Counts directory entries directly, so blobs the store no longer knows about are included.
    return static_cast<std::size_t>(std::distance(
        fs::directory_iterator(data_dir_ / "storage" / "blobs"), fs::directory_iterator()));
  }

  fs::path data_dir_;
  std::unique_ptr<ObjectStore> store_;
};

TEST_F(ObjectStoreTest, RemovesEveryObjectUnderAPrefixAndNothingElse) {
  put("orgs/acme/users/lea/avatar/a.png", "a");
  put("orgs/acme/users/lea/avatar/b.png", "b");
  put("orgs/acme/users/lea2/avatar/c.png", "c");  // shares the text "lea" but not the folder
  put("orgs/acme/users/tom/avatar/d.png", "d");

  ASSERT_TRUE(store_->remove_prefix("orgs/acme/users/lea/").ok());

  EXPECT_FALSE(exists("orgs/acme/users/lea/avatar/a.png"));
  EXPECT_FALSE(exists("orgs/acme/users/lea/avatar/b.png"));
  EXPECT_TRUE(exists("orgs/acme/users/lea2/avatar/c.png"));
  EXPECT_TRUE(exists("orgs/acme/users/tom/avatar/d.png"));
  // Four puts less the two removed: the blobs go along with their names.
  EXPECT_EQ(blob_count(), 2U);
  // A valid prefix that matches nothing is a success, so a removal can be repeated.
  EXPECT_TRUE(store_->remove_prefix("orgs/acme/users/nobody/").ok());
}

TEST_F(ObjectStoreTest, RefusesPrefixesThatAreNotAFolder) {
  put("orgs/acme/users/lea/avatar/a.png", "a");
  for (const std::string prefix : {"", "/", "orgs", "orgs/acme/users/lea", "orgs/../"}) {
    const auto status = store_->remove_prefix(prefix);
    ASSERT_FALSE(status.ok()) << prefix;
    EXPECT_EQ(code_name(status.code()), "invalid-argument") << prefix;
  }
  // A refused prefix must leave stored objects untouched.
  EXPECT_TRUE(exists("orgs/acme/users/lea/avatar/a.png"));
}

TEST_F(ObjectStoreTest, ReplacingKeepsOneBlobAndReadsTheNewContent) {
  const auto first = put("orgs/acme/users/lea/avatar/a.png", "first");
  const auto second = put("orgs/acme/users/lea/avatar/a.png", "second!");
  EXPECT_NE(first.download_token, second.download_token);
  EXPECT_EQ(blob_count(), 1U);
  auto bytes = store_->read(second, 0, second.size);
  ASSERT_TRUE(bytes.ok());
  EXPECT_EQ(bytes.value(), "second!");
  // The first result describes content that has been replaced, so reading through it gives
  // not-found and never the new bytes, even though the name still exists.
  auto stale = store_->read(first, 0, first.size);
  ASSERT_FALSE(stale.ok());
  EXPECT_EQ(code_name(stale.status().code()), "not-found");
}

TEST_F(ObjectStoreTest, OpeningSweepsUnfinishedUploadsAndUnreferencedBlobs) {
  const auto kept = put("orgs/acme/users/lea/avatar/a.png", "kept");
  // Both files are written behind the store's back. Each temporary stream closes at the end of its
  // statement, so the files are complete before the reopen.
  std::ofstream(data_dir_ / "storage" / "tmp" / "half-written") << "x";
  std::ofstream(data_dir_ / "storage" / "blobs" / "orphan") << "y";

  reopen();

  EXPECT_FALSE(fs::exists(data_dir_ / "storage" / "tmp" / "half-written"));
  EXPECT_FALSE(fs::exists(data_dir_ / "storage" / "blobs" / "orphan"));
  // The object returned before the reopen still reads, which shows that the sweep spares blobs
  // that are in use.
  auto bytes = store_->read(kept, 0, kept.size);
  ASSERT_TRUE(bytes.ok());
  EXPECT_EQ(bytes.value(), "kept");
}

}  // namespace
}  // namespace quorvel::storage
