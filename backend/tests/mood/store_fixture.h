// A real store in a fresh temporary folder, with JSON helpers for the mood tests.
#pragma once

#include "store/store.h"
#include "store/value_codec.h"

#include <gtest/gtest.h>
#include <unistd.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace quorvel::functions::mood {

class StoreFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    // The folder name joins the process id and the test's name, so test processes running side by
    // side, or different tests of one process, don't open the same database.
    dir_ = std::filesystem::temp_directory_path() /
           ("quorvel-mood-" + std::to_string(::getpid()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // A folder left by an earlier run with the same process id and test name would bring its old
    // documents into this test.
    std::filesystem::remove_all(dir_);
    auto store = store::open_sqlite_store({dir_});
    // A fatal failure here makes GoogleTest skip the test body, so no test runs with a null
    // store_.
    ASSERT_TRUE(store.ok());
    store_ = std::move(*store);
  }
  void TearDown() override {
    // The store must be destroyed before its folder is deleted under it.
    store_.reset();
    std::filesystem::remove_all(dir_);
  }

  void put(const std::string& path, const nlohmann::json& data) {
    store::CommitRequest request;
    request.writes.push_back(*store::decode_write({{"op", "set"}, {"path", path}, {"data", data}}));
    ASSERT_TRUE(store_->commit_and_wait(std::move(request)).ok());
  }

  // Data of a document; null when absent.
  nlohmann::json read(const std::string& path) {
    auto document = store_->get(path);
    // A failed read and an absent document both come back as null, so a test cannot tell them
    // apart here.
    if (!document.ok() || !document->exists) return nullptr;
    return nlohmann::json::parse(store::encode_map(*document->data));
  }

  std::vector<std::string> ids(const std::string& collection) {
    auto documents = store_->query(*store::decode_query({{"collection", collection}}));
    std::vector<std::string> out;
    for (const auto& document : *documents) out.emplace_back(document.id());
    return out;
  }

  std::filesystem::path dir_;
  std::unique_ptr<store::Store> store_;
};

}  // namespace quorvel::functions::mood
