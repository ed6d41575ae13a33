// The share record of a deleted report: removed when the deletion's event runs, but kept when
// the report was made again (and shared anew) before the event ran.
#include "domains/analysis/report_callables.h"
#include "store/map_fields.h"
#include "store/store.h"
#include "store/triggers.h"
#include "store/write_batch.h"
#include "support/seeded_data.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace quorvel::testing {
namespace {

// The report and its share record have the same id in two collections. The deletion event carries
// only the report's path, so the share has to be found from that id.
constexpr const char* kReport = "orgs/o1/reports/codir-2026-W50";
constexpr const char* kShare = "orgs/o1/reportShares/codir-2026-W50";

class ReportTriggers : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fresh_test_dir("report-triggers");
    store_ = std::move(*store::open_sqlite_store({dir_}));
    functions::analysis::register_report_triggers(triggers_, *store_);
  }
  // The store is closed before its directory is removed, so that no database file is still open
  // when it is deleted.
  void TearDown() override {
    store_.reset();
    std::filesystem::remove_all(dir_);
  }

  // The ASSERT ends this helper only, not the test that called it, but the failure is still
  // recorded.
  void write(const char* path, const char* field, const char* value) {
    store::WriteBatch batch;
    batch.set(path, {{field, store::Value(std::string(value))}});
    ASSERT_TRUE(std::move(batch).commit(*store_).ok());
  }
  void remove(const char* path) {
    store::WriteBatch batch;
    batch.remove(path);
    ASSERT_TRUE(std::move(batch).commit(*store_).ok());
  }
  // Builds the event by hand and dispatches it at once, so each test chooses the moment at which
  // the deletion is handled. The handler name must be the one register_report_triggers registers.
  Status run_deletion_event() {
    store::OutboxEvent event;
    event.handler = "analysis.report-deleted";
    event.path = kReport;
    return triggers_.dispatch(event);
  }
  bool exists(const char* path) { return store_->get(path)->exists; }

  std::filesystem::path dir_;
  std::unique_ptr<store::Store> store_;
  store::TriggerRegistry triggers_;
};

TEST_F(ReportTriggers, ADeletedReportLosesItsShare) {
  write(kReport, "title", "Rapport");
  write(kShare, "passwordHash", "h1");
  remove(kReport);
  ASSERT_TRUE(run_deletion_event().ok());
  EXPECT_FALSE(exists(kShare));
  // Run twice (a replayed event), nothing else changes.
  EXPECT_TRUE(run_deletion_event().ok());
}

TEST_F(ReportTriggers, AReportMadeAgainKeepsItsNewShareWhenTheOldDeletionRunsLate) {
  write(kReport, "title", "Rapport");
  write(kShare, "passwordHash", "h1");
  // The deletion is committed here but its event runs only after the report and its share exist
  // again. The handler must therefore go by what the store holds when it runs, not by the fact
  // that a deletion took place.
  remove(kReport);
  write(kReport, "title", "Rapport");
  write(kShare, "passwordHash", "h2");
  ASSERT_TRUE(run_deletion_event().ok());
  const auto share = store_->get(kShare);
  ASSERT_TRUE(share->exists);
  // The value tells the new share from the old one: h1 here would mean the second write was lost.
  EXPECT_EQ(store::text_of(store::data_of(*share), "passwordHash"), "h2");
}

}  // namespace
}  // namespace quorvel::testing
