/*
 * Creates, shares and publicly unlocks an organisation's report; the callables registered at the
 * bottom lead into each of these. Creation runs from the week's statistics through report_inputs
 * and build_report to a batch that stores the report under an id derived from its last week.
 * Sharing needs that stored report and puts a share record beside it, holding the hash of a
 * freshly drawn password. Verification reads both documents and returns a chosen part of the
 * report. The two documents are tied by the same id only, so generation and the delete trigger
 * both clear a share record left behind.
 */
#include "domains/analysis/report_callables.h"

#include "auth/password.h"
#include "common/plain_id.h"
#include "domains/analysis/analysis_access.h"
#include "domains/analysis/report_builder.h"
#include "domains/analysis/share_password.h"
#include "domains/stats/stats_engine.h"
#include "domains/stats/stats_job.h"
#include "domains/stats/stats_loader.h"
#include "store/map_fields.h"
#include "store/run_transaction.h"
#include "store/value_codec.h"
#include "store/write.h"
#include "store/write_batch.h"

#include <set>

namespace quorvel::functions::analysis {

namespace {

using nlohmann::json;

// Bounds the report id, and the organisation id of the public call, before either becomes part of
// a document path.
constexpr std::size_t kMaxIdLength = 128;

std::string report_path(const std::string& org_id, const std::string& report_id) {
  return "orgs/" + org_id + "/reports/" + report_id;
}
// Takes the same id as report_path, so the share record is found without a reference stored in the
// report.
std::string share_path(const std::string& org_id, const std::string& report_id) {
  return "orgs/" + org_id + "/reportShares/" + report_id;
}

Status not_signed_in() {
  return {Code::kUnauthenticated, "Vous devez être connecté pour effectuer cette action."};
}

// A round trip through text: encode_map writes the document as JSON, and parsing it gives the type
// that build_report and public_fields work on.
json data_to_json(const store::Map& data) { return json::parse(store::encode_map(data)); }

Result<std::string> report_id_of(const json& data) {
  ASSIGN_OR_RETURN(auto id, required_string(data, "reportId", kMaxIdLength));
  if (!is_plain_id(id, kMaxIdLength)) {
    return Status{
        Code::kInvalidArgument, "Identifiant de rapport invalide.", {{"field", "reportId"}}};
  }
  return id;
}

// Reads one statistics document per scope and week, one after another: with three active services,
// four scopes times eight weeks make 32 reads.
Result<ReportInputs> report_inputs(store::Store& store, const std::string& org_id,
                                   const std::string& last_week) {
  ASSIGN_OR_RETURN(const auto inputs, stats::load_inputs(store, org_id));
  ASSIGN_OR_RETURN(const auto organisation, store.get("orgs/" + org_id));
  ReportInputs in{.last_week = last_week,
                  .org_name = store::text_of(store::data_of(organisation), "name").value_or("")};
  for (const auto& service : inputs.services) {
    if (service.active) in.services.push_back(service);
  }
  // A set, so that a uid counts once; it serves both as the total and as the filter for check-ins
  // below.
  std::set<std::string> active_uids;
  for (const auto& member : inputs.members) {
    if (member.active) active_uids.insert(member.uid);
  }
  const auto weeks = report_weeks(last_week);
  // Weeks come oldest first, so the last kReportWeeks are the report window: indexes 4 to 7 of
  // eight. With fewer than four weeks the iterator would start before the beginning.
  const std::set<std::string> window(weeks.end() - kReportWeeks, weeks.end());
  std::set<std::string> respondents;
  for (const auto& checkin : inputs.checkins) {
    // Check-ins of members who are no longer active are left out, which keeps active_members at or
    // below total_members. Several check-ins by one member add one respondent.
    if (window.contains(checkin.week_key) && active_uids.contains(checkin.uid)) {
      respondents.insert(checkin.uid);
    }
  }
  in.total_members = static_cast<std::int64_t>(active_uids.size());
  in.active_members = static_cast<std::int64_t>(respondents.size());
  // The organisation as a whole is a scope of its own, read beside the active services.
  std::vector<std::string> scopes{"global"};
  for (const auto& service : in.services) scopes.push_back(service.id);
  const std::string stats_path = "orgs/" + org_id + "/managerStats/";
  for (const auto& scope : scopes) {
    for (const auto& week : weeks) {
      const auto id = stats::weekly_id(scope, week);
      ASSIGN_OR_RETURN(const auto document, store.get(stats_path + id));
      if (const auto* data = store::data_of(document)) in.weekly[id] = data_to_json(*data);
    }
  }
  return in;
}

Result<json> generate_report(store::Store& store, std::int64_t now, const CallContext& context,
                             const json& data) {
  // Comes first because the next line dereferences the caller. The role is then checked against
  // the organisation that payload_org resolved, before any report work starts.
  if (!context.caller) return not_signed_in();
  const auto& uid = context.caller->uid;
  ASSIGN_OR_RETURN(const auto org_id, payload_org(context, data));
  RETURN_IF_ERROR(require_admin(store, org_id, uid));
  ASSIGN_OR_RETURN(const auto id, write_report(store, org_id, now, uid));
  return json{{"success", true}, {"reportId", id}};
}

Result<json> share_report(store::Store& store, const CallContext& context, const json& data) {
  if (!context.caller) return not_signed_in();
  const auto& uid = context.caller->uid;
  ASSIGN_OR_RETURN(const auto org_id, payload_org(context, data));
  RETURN_IF_ERROR(require_admin(store, org_id, uid));
  ASSIGN_OR_RETURN(const auto report_id, report_id_of(data));
  // This snapshot is also handed to unless_changed_since below, so the precondition covers the
  // time spent hashing the password in between.
  ASSIGN_OR_RETURN(const auto report, store.get(report_path(org_id, report_id)));
  if (!report.exists) return Status{Code::kNotFound, "Rapport introuvable."};
  ASSIGN_OR_RETURN(const auto organisation, store.get("orgs/" + org_id));
  const auto* org = store::data_of(organisation);
  const auto password = draw_share_password();
  // Hashes the SHA-256 digest of the password rather than its text, because that digest is what
  // verify_password receives. Hashing the text itself would make every later check fail.
  ASSIGN_OR_RETURN(const auto hash, auth::hash_password(sha256_hex(password)));
  const auto logo = store::text_of(org, "logoUrl");
  store::WriteBatch batch;
  // A set replaces an earlier share record whole, so sharing again leaves one valid hash, that of
  // the newest password.
  batch.set(share_path(org_id, report_id), {{"passwordHash", store::Value(hash)},
                                            {"sharedBy", store::Value(uid)},
                                            {"sharedAt", store::server_timestamp()}});
  // The organisation's name and logo are copied into the report because public_fields picks them
  // from that document alone.
  batch.update(
      report_path(org_id, report_id),
      {{store::FieldPath{"isShared"}, store::Value(true)},
       {store::FieldPath{"sharedAt"}, store::server_timestamp()},
       {store::FieldPath{"orgId"}, store::Value(org_id)},
       {store::FieldPath{"orgName"}, store::Value(store::text_of(org, "name").value_or(""))},
       {store::FieldPath{"orgLogoUrl"}, logo ? store::Value(*logo) : store::Value()}});
  batch.unless_changed_since(report);  // not a report deleted meanwhile
  RETURN_IF_ERROR(std::move(batch).commit(store));
  // The password leaves the server here, once, for the administrator who shares it.
  return json{{"password", password}};
}

// An allow list: generatedBy, isShared and the like stay on the server, and a new report field
// remains private until it is named here.
json public_fields(const json& report) {
  json out = json::object();
  for (const char* field : {"title", "periodStart", "periodEnd", "summary", "weeklyData",
                            "services", "alerts", "highlights", "orgName", "orgLogoUrl"}) {
    // A missing field becomes null instead of being dropped, so the public page gets the same ten
    // keys each time; orgName alone falls back to an empty string.
    const auto it = report.find(field);
    out[field] = it == report.end() ? json() : *it;
  }
  if (out["orgName"].is_null()) out["orgName"] = "";
  return out;
}

Result<json> verify_password(store::Store& store, auth::RateLimiter& limiter, std::int64_t now,
                             const CallContext& context, const json& data) {
  // The order matters: shape checks, then the throttle, then the store reads and the costly hash.
  // A request refused for its shape is not recorded against the limits.
  ASSIGN_OR_RETURN(const auto org_id, required_string(data, "orgId", kMaxIdLength));
  ASSIGN_OR_RETURN(const auto report_id, report_id_of(data));
  ASSIGN_OR_RETURN(const auto given, required_string(data, "passwordHash", 64));
  if (!is_plain_id(org_id, kMaxIdLength) || !is_sha256_hex(given)) {
    return Status{Code::kInvalidArgument, "Demande de vérification invalide."};
  }
  // Two counters, since one address may try many reports and many addresses may try one report.
  // The first rule allows 10 events in 600 seconds, the second 20 in 3600.
  const std::string address_key = "report-verify:address:" + context.client_address;
  const std::string report_key = "report-verify:report:" + org_id + "/" + report_id;
  if (limiter.is_limited(address_key, kVerifyPerAddress, now) ||
      limiter.is_limited(report_key, kVerifyPerReport, now)) {
    return Status{Code::kResourceExhausted, "Trop de tentatives. Réessayez dans quelques minutes."};
  }
  // Every refusal below costs one hash verification, whatever it is refused for.
  ASSIGN_OR_RETURN(const auto organisation, store.get("orgs/" + org_id));
  const auto* org = store::data_of(organisation);
  // A missing or inactive organisation takes the same way out as an unknown report: no hash is
  // found and the dummy check runs.
  const bool org_open = org != nullptr && !store::is_false(org, "isActive");
  std::optional<store::Document> report;
  std::optional<std::string> stored_hash;
  if (org_open) {
    ASSIGN_OR_RETURN(auto report_doc, store.get(report_path(org_id, report_id)));
    ASSIGN_OR_RETURN(const auto share, store.get(share_path(org_id, report_id)));
    // Both documents are needed: between a report's deletion and its event, a share record can
    // exist alone and must open nothing.
    if (report_doc.exists && share.exists) {
      stored_hash = store::text_of(store::data_of(share), "passwordHash");
      report = std::move(report_doc);
    }
  }
  bool accepted = false;
  if (stored_hash) {
    accepted = auth::verify_password(*stored_hash, given);
  } else {
    // The result is not used; the call is there for its cost. Without it, a quicker answer would
    // reveal that no share record exists, although the reply reads the same.
    auth::verify_against_dummy(given);
  }
  if (!accepted) {
    // Failures alone are recorded, under both keys, so opening a report with the right password
    // does not use up the allowance.
    limiter.record(address_key, now);
    limiter.record(report_key, now);
    return json{{"accepted", false}};
  }
  // Acceptance requires stored_hash, which is set only in the branch that also fills report, so
  // the optional holds a document here.
  return json{{"accepted", true},
              {"report", public_fields(data_to_json(*store::data_of(*report)))}};
}

// A report made again for the same weeks before its deletion's event ran has its own sharing (its
// generation already removed the old one): only a report still absent loses its share record.
Status remove_share_unless_remade(store::Store& store, const std::string& org_id,
                                  const std::string& report_id) {
  ASSIGN_OR_RETURN(const auto share_at, store::parse_path(share_path(org_id, report_id)));
  // The existence check and the delete share one transaction, so a report created in between does
  // not lose its new sharing. The bool only says whether a delete was queued; status() drops it,
  // and both outcomes count as success.
  return store::run_transaction<bool>(store,
                                      [&](store::TransactionRound& round) -> Result<bool> {
                                        ASSIGN_OR_RETURN(const auto report,
                                                         round.get(report_path(org_id, report_id)));
                                        if (report.exists) return false;
                                        store::Write remove;
                                        remove.op = store::Write::Op::kDelete;
                                        remove.path = share_at;
                                        round.write(std::move(remove));
                                        return true;
                                      })
      .status();
}

}  // namespace

Result<std::string> write_report(store::Store& store, const std::string& org_id, std::int64_t now,
                                 const std::string& generated_by) {
  // The id depends only on the last complete week, so calls made during the same week aim at the
  // same document.
  const auto last_week = stats::last_complete_week(now);
  const auto id = report_id(last_week);
  ASSIGN_OR_RETURN(const auto existing, store.get(report_path(org_id, id)));
  if (existing.exists) return id;  // one report per window: a retry finds its own
  // The week's statistics, when the hourly close has not written them yet.
  ASSIGN_OR_RETURN(const auto run, store.get("orgs/" + org_id + "/statsRuns/" + last_week));
  if (!run.exists) {
    // Must come before report_inputs, which reads the weekly documents. A failed run ends here,
    // before any report is stored.
    auto written = stats::run_statistics(store, org_id, last_week, stats::kHistoryWeeks);
    if (!written.ok()) return written.status();
  }
  ASSIGN_OR_RETURN(const auto inputs, report_inputs(store, org_id, last_week));
  ASSIGN_OR_RETURN(const auto report, build_report(inputs));
  ASSIGN_OR_RETURN(auto fields, store::decode_map(report));
  // build_report knows neither the time nor the caller, so both are added after its result is
  // converted to store values.
  fields["generatedAt"] = store::server_timestamp();
  fields["generatedBy"] = store::Value(generated_by);
  store::WriteBatch batch;
  // A create, not a set: if two calls pass the existence check together, the later one fails
  // instead of overwriting the first report, and the share removal in its batch is not applied
  // either.
  batch.create(report_path(org_id, id), std::move(fields));
  // A report made again after a deletion starts unshared.
  batch.remove(share_path(org_id, id));
  auto committed = std::move(batch).commit(store);
  // kAlreadyExists means another call stored this window's report first. Its id is the one
  // computed here, so that counts as success.
  if (!committed.ok() && committed.code() != Code::kAlreadyExists) return committed;
  return id;
}

void register_report_callables(CallableRegistry& callables, store::Store& store,
                               auth::RateLimiter& limiter,
                               const std::function<std::int64_t()>& clock) {
  // The handlers keep references to the store and the limiter, which must outlive the registry;
  // the clock is copied. kSignedIn does not check the role, so the handlers call require_admin
  // themselves.
  callables.add("generateReport", Access::kSignedIn,
                [&store, clock](const CallContext& context, const json& data) {
                  return generate_report(store, clock(), context, data);
                });
  callables.add("shareReport", Access::kSignedIn,
                [&store](const CallContext& context, const json& data) {
                  return share_report(store, context, data);
                });
  callables.add("verifyReportPassword", Access::kPublic,
                [&store, &limiter, clock](const CallContext& context, const json& data) {
                  return verify_password(store, limiter, clock(), context, data);
                });
}

void register_report_triggers(store::TriggerRegistry& triggers, store::Store& store) {
  // The names in braces are the keys read from event.params below, so the pattern and the at()
  // calls must change together.
  triggers.on("analysis.report-deleted", "orgs/{orgId}/reports/{reportId}", store::kOnDelete,
              [&store](const store::OutboxEvent& event) -> Status {
                return remove_share_unless_remade(store, event.params.at("orgId"),
                                                  event.params.at("reportId"));
              });
}

}  // namespace quorvel::functions::analysis
