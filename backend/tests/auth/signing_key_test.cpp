// The signing key file: created once with owner-only access, then reused.
#include "auth/signing_key.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;
using quorvel::auth::load_or_create_signing_key;
using quorvel::auth::signing_key_from_seed;

namespace {

// Checks that a signing key is created on first use, read back unchanged afterwards and refused
// when its file is open to others, and that a seed setting is validated. Each file test works in a
// folder that fresh_folder empties and names but does not create.
fs::path fresh_folder(const std::string& name) {
  auto dir = fs::temp_directory_path() / ("quorvel-key-" + name + "-" + std::to_string(::getpid()));
  fs::remove_all(dir);
  return dir;
}

TEST(SigningKey, CreatedWithOwnerOnlyModeAndReused) {
  const auto dir = fresh_folder("create");
  // The "secrets" folder does not exist yet either, so loading has to create the parents too.
  const auto path = dir / "secrets" / "key";
  auto first = load_or_create_signing_key(path);
  ASSERT_TRUE(first.ok()) << first.status().message();
  struct stat info {};
  ASSERT_EQ(::stat(path.c_str(), &info), 0);
  // The mask drops the file type bits: 0100600 & 0777 is 0600.
  EXPECT_EQ(info.st_mode & 0777, 0600U);
  auto second = load_or_create_signing_key(path);
  ASSERT_TRUE(second.ok());
  EXPECT_EQ(first.value().public_key, second.value().public_key);
  EXPECT_EQ(first.value().key_id, second.value().key_id);
  fs::remove_all(dir);
}

TEST(SigningKey, RefusesKeyFileReadableByOthers) {
  const auto dir = fresh_folder("mode");
  const auto path = dir / "key";
  ASSERT_TRUE(load_or_create_signing_key(path).ok());
  // Adds read bits to the owner's: 0600 becomes 0644.
  fs::permissions(path, fs::perms::group_read | fs::perms::others_read, fs::perm_options::add);
  const auto loaded = load_or_create_signing_key(path);
  ASSERT_FALSE(loaded.ok());
  EXPECT_NE(loaded.status().message().find("chmod 600"), std::string::npos);
  fs::remove_all(dir);
}

TEST(SigningKey, SeedSettingMustBe32Bytes) {
  EXPECT_TRUE(signing_key_from_seed("AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA").ok());
  // Five base64 characters carry at most 30 bits, far from 32 bytes.
  EXPECT_FALSE(signing_key_from_seed("short").ok());
  EXPECT_FALSE(signing_key_from_seed("not base64 !!").ok());
}

}  // namespace
