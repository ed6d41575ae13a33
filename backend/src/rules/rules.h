// Access rules: who may read, query and write which documents. Default deny.
//
// Rules are C++ code keyed by path pattern ("orgs/{orgId}/users/{uid}"); each domain adds its own
// (domains/registry.h), built from the helpers of rules/field_checks.h.
// Every path under orgs/{orgId} first needs the caller's `orgId` claim to equal {orgId}, and the
// organisation to be active: members of a suspended one may only read what a pattern's
// `readable_while_suspended` lets them.
#pragma once

#include "auth/caller.h"
#include "store/path_pattern.h"
#include "store/store.h"

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quorvel::rules {

using auth::Caller;

// The path parameters a pattern captured ({orgId} → "o1").
using Params = store::PathParams;

// Other documents a read rule may look at (committed data); absent where rules are judged without
// a store.
struct DocumentReader {
  std::function<Result<store::Document>(std::string_view path)> get;
  std::function<Result<std::vector<store::Document>>(const store::Query& query)> query;
};

struct ReadContext {
  const Caller& caller;
  const Params& params;
  const store::Document& document;  // may be absent: decide from the path then
  const DocumentReader* reader = nullptr;
};

struct QueryContext {
  const Caller& caller;
  const Params& params;  // parameters of the collection's pattern
  const store::Query& query;
};

struct WriteContext {
  const Caller& caller;
  const Params& params;
  const store::Write& write;
  // Before and after; after.update_time is the commit time. Rules run before preconditions: an
  // update rule may see no document before (an update of a missing document, which then fails),
  // and a create rule judges an `exists: false` write as if the document were absent.
  const store::Change& change;
  store::ReadView& view;  // other documents, as the commit sees them
};

using ReadRule = std::function<Status(const ReadContext&)>;
using QueryRule = std::function<Status(const QueryContext&)>;
using WriteRule = std::function<Status(const WriteContext&)>;

// The rules of one document pattern. An empty rule refuses.
struct DocumentRules {
  std::string pattern;  // a document pattern, e.g. "orgs/{orgId}/users/{uid}"
  ReadRule read;        // get, listen, and the per-document filter of query results
  QueryRule list;       // a query over the pattern's collection, before it runs
  WriteRule create;
  WriteRule update;
  WriteRule remove;
  // Documents `read` still lets a member have while their organisation is suspended (what the
  // client needs to say so). Empty: none. Queries and writes are always refused then.
  std::function<bool(const ReadContext&)> readable_while_suspended;
};

// Says whether an organisation is active (see OrganisationStatus).
using OrganisationActive = std::function<bool(std::string_view org_id)>;

class AccessRules {
 public:
  void add(DocumentRules rules);
  // Without it every organisation counts as active.
  void set_organisation_status(OrganisationActive is_active) { is_active_ = std::move(is_active); }
  // Lets read rules look at other documents; without it they see only the one read.
  void set_document_reader(DocumentReader reader) { reader_ = std::move(reader); }

  [[nodiscard]] Status can_read(const std::optional<Caller>& caller,
                                const store::Document& document) const;
  [[nodiscard]] Status can_query(const std::optional<Caller>& caller,
                                 const store::Query& query) const;
  // Per-document filter of a query result (documents the caller may not see are left out).
  [[nodiscard]] bool can_see(const std::optional<Caller>& caller,
                             const store::Document& document) const;
  [[nodiscard]] Status can_write(const std::optional<Caller>& caller, const store::Write& write,
                                 const store::Change& change, store::ReadView& view) const;
  // Whether the caller may attempt the write at all, from its head only (path, op, precondition):
  // signed in, of the path's organisation, and the path has a rule for that kind of write. Runs
  // before the write's values are decoded; can_write decides inside the commit.
  [[nodiscard]] Status may_attempt_write(const std::optional<Caller>& caller,
                                         const store::Write& head) const;

 private:
  struct Match {
    const DocumentRules* rules = nullptr;
    Params params;
  };
  [[nodiscard]] std::optional<Match> match(const std::vector<std::string>& segments) const;
  [[nodiscard]] static Status check_tenancy(const std::optional<Caller>& caller,
                                            const Params& params);
  // True when the path's organisation is suspended (checked after the tenancy).
  [[nodiscard]] bool is_suspended(const Params& params) const;

  std::vector<DocumentRules> rules_;
  OrganisationActive is_active_;
  DocumentReader reader_;
  std::vector<store::PathPattern> patterns_;
};

// The refusal of everything a suspended organisation's members may no longer do.
Status organisation_suspended();

// Test-only scratch area, added when QUORVEL_TEST_SANDBOX=1.
bool test_sandbox_enabled();
void add_sandbox_rules(AccessRules& rules);

}  // namespace quorvel::rules
