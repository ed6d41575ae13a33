/*
 * Serves the generateAiAnalysis callable. generate checks the organisation, the arguments, the
 * membership and the right to the scope, then tries the cache unless a refresh is forced, builds a
 * payload from three stats documents and asks the model. When the model gives nothing,
 * fallback_analysis works from the same payload, and either result is cached and returned in the
 * same shape. Calls share one AiContext, whose busy flag is never waited on: a request that finds
 * it set gets the rule-based answer at once.
 */
#include "domains/analysis/ai_callable.h"

#include "common/plain_id.h"
#include "domains/analysis/ai_fallback.h"
#include "domains/analysis/ai_payload.h"
#include "domains/analysis/analysis_access.h"
#include "domains/stats/scope_tree.h"
#include "domains/stats/stats_engine.h"
#include "domains/stats/stats_job.h"
#include "store/map_fields.h"
#include "store/value_codec.h"
#include "store/write.h"
#include "store/write_batch.h"

#include <spdlog/spdlog.h>

#include <atomic>
#include <memory>

namespace quorvel::functions::analysis {

namespace {

using nlohmann::json;

// The store and the limiter are held by reference, so both must outlive the registered callable.
struct AiContext {
  store::Store& store;
  auth::RateLimiter& limiter;
  AiSettings settings;
  std::function<std::int64_t()> clock;
  std::atomic<bool> model_busy{false};
};

// A document without data becomes JSON null, and analysis_payload decides what to do without it.
json to_json(const store::Document& document) {
  const auto* data = store::data_of(document);
  return data == nullptr ? json() : json::parse(store::encode_map(*data));
}

// The scope asked for: a service id, or "global" for null.
Result<std::string> scope_of(const json& data) {
  if (!data.is_object()) return invalid_argument("Paramètres invalides.");
  const auto it = data.find("scopeId");
  if (it == data.end() || it->is_null()) return std::string(stats::kGlobalScope);
  // The global scope's own id is refused as a string, so a null or missing field is the one way to
  // ask for the whole organisation. is_plain_id also keeps "/" out of the document paths that
  // generate builds from the scope.
  if (!it->is_string() || !is_plain_id(it->get<std::string>(), 128) ||
      it->get<std::string>() == stats::kGlobalScope) {
    return Status{Code::kInvalidArgument, "Périmètre invalide.", {{"field", "scopeId"}}};
  }
  return it->get<std::string>();
}

Result<bool> force_of(const json& data) {
  const auto it = data.find("forceRefresh");
  if (it == data.end() || it->is_null()) return false;
  if (!it->is_boolean()) {
    return Status{Code::kInvalidArgument, "forceRefresh invalide.", {{"field", "forceRefresh"}}};
  }
  return it->get<bool>();
}

json answer(json analysis, bool cached, bool fallback) {
  return {{"success", true},
          {"analysis", std::move(analysis)},
          {"cached", cached},
          {"fallback", fallback}};
}

// The model's analysis, or nothing (the reason is logged, never the key or the figures).
std::optional<json> from_model(AiContext& ai, const json& payload) {
  if (!ai.settings.enabled()) return std::nullopt;
  // exchange sets the flag and returns its former value in one step, so of two simultaneous
  // requests only one reads false. The other must leave the flag set, since it belongs to the
  // first.
  if (ai.model_busy.exchange(true)) {
    spdlog::info("ai analysis: the model is busy with another request, rule-based answer");
    return std::nullopt;
  }
  auto asked = ask_model(ai.settings, payload);
  ai.model_busy = false;
  if (!asked.ok()) {
    spdlog::warn("ai analysis: model unavailable ({}), rule-based answer",
                 asked.status().message());
    return std::nullopt;
  }
  return std::move(asked).value();
}

Result<json> generate(AiContext& ai, const CallContext& context, const json& data) {
  if (!context.caller || !context.caller->org_id) {
    return Status{Code::kPermissionDenied, "Organisation inconnue."};
  }
  const std::string org_id = *context.caller->org_id;
  const std::string& uid = context.caller->uid;
  ASSIGN_OR_RETURN(const auto scope, scope_of(data));
  ASSIGN_OR_RETURN(const bool force, force_of(data));
  ASSIGN_OR_RETURN(const auto profile, active_member(ai.store, org_id, uid));
  RETURN_IF_ERROR(require_scope(ai.store, org_id, uid, profile, scope));
  const std::int64_t now = ai.clock();
  const auto week = stats::last_complete_week(now);
  // Raising kPayloadVersion changes the path, so analyses made from an older payload shape are no
  // longer found.
  const std::string cache_path = "orgs/" + org_id + "/aiAnalyses/" + scope + "_" + week + "_v" +
                                 std::to_string(kPayloadVersion);
  // A forced refresh skips the cache and counts against the member's limit. It is recorded before
  // the figures are read, so a refresh that finds no figures or ends in the rule-based answer uses
  // up one of the ten as well.
  if (force) {
    const std::string key = "ai-refresh:" + org_id + "/" + uid;
    if (ai.limiter.is_limited(key, kForcedRefreshes, now)) {
      return Status{Code::kResourceExhausted,
                    "Trop de régénérations : réessayez dans quelques minutes."};
    }
    ai.limiter.record(key, now);
  } else {
    ASSIGN_OR_RETURN(const auto cached, ai.store.get(cache_path));
    if (const auto* entry = store::data_of(cached)) {
      const bool fallback = store::is_true(entry, "fallback");
      const auto created = store::whole_number_of(entry, "createdAtSeconds").value_or(0);
      // A model's analysis stays fresh for its cache path, and so does a rule-based one while no
      // model is set. With a model set, a rule-based entry aged 599 seconds is served, while at
      // 600 the model is asked again. A missing createdAtSeconds reads as 0, which makes the entry
      // old.
      const bool fresh =
          !fallback || !ai.settings.enabled() || now - created < kFallbackCacheSeconds;
      const auto* analysis = store::field_of(entry, "analysis");
      // An entry whose analysis is missing or not a map counts as a cache miss and falls through
      // to a new generation.
      if (fresh && analysis != nullptr && analysis->is_map()) {
        return answer(json::parse(store::encode_map(analysis->as_map())), true, fallback);
      }
    }
  }
  const std::string stats_path = "orgs/" + org_id + "/managerStats/";
  ASSIGN_OR_RETURN(const auto weekly, ai.store.get(stats_path + stats::weekly_id(scope, week)));
  ASSIGN_OR_RETURN(const auto pulse, ai.store.get(stats_path + stats::pulse_id(scope)));
  ASSIGN_OR_RETURN(const auto analytics, ai.store.get(stats_path + stats::analytics_id(scope)));
  const auto payload = analysis_payload(week, to_json(weekly), to_json(pulse), to_json(analytics));
  // Nothing is cached in this case, so figures published later are picked up by the next call.
  if (!payload) {
    return json{{"success", false}, {"analysis", nullptr}, {"cached", false}, {"fallback", false}};
  }
  auto analysis = from_model(ai, *payload);
  const bool fallback = !analysis.has_value();
  json result = fallback ? fallback_analysis(*payload) : std::move(*analysis);
  // These three keys are set after the analysis is made, so they replace whatever the model may
  // have written under the same names.
  result["weekId"] = week;
  result["model"] = fallback ? std::string(kFallbackModel) : ai.settings.model;
  result["payloadVersion"] = kPayloadVersion;
  ASSIGN_OR_RETURN(auto stored, store::decode_map(result));
  store::WriteBatch batch;
  // createdAtSeconds comes from the same clock as the freshness test above, so the two can be
  // subtracted.
  batch.set(cache_path, {{"analysis", std::move(stored)},
                         {"fallback", fallback},
                         {"createdAtSeconds", now},
                         {"createdAt", store::server_timestamp()}});
  // A failed write fails the call, even though the analysis is ready.
  RETURN_IF_ERROR(std::move(batch).commit(ai.store));
  return answer(std::move(result), false, fallback);
}

}  // namespace

void register_ai_callable(CallableRegistry& callables, store::Store& store,
                          auth::RateLimiter& limiter, AiSettings settings,
                          std::function<std::int64_t()> clock) {
  // The usual case is said at debug level only: administration commands register the domains
  // too, and their output is read by scripts.
  if (settings.enabled()) {
    spdlog::info("ai analysis: model {} (endpoint set by QUORVEL_AI_ENDPOINT)", settings.model);
  } else {
    spdlog::debug("ai analysis: no model configured, rule-based analyses only");
  }
  // Built in place: the busy flag is atomic, neither copied nor moved.
  const std::shared_ptr<AiContext> ai(new AiContext{.store = store,
                                                    .limiter = limiter,
                                                    .settings = std::move(settings),
                                                    .clock = std::move(clock)});
  // The lambda's shared pointer keeps the context alive as long as the callable, and copies of the
  // lambda still share the one busy flag.
  callables.add(
      "generateAiAnalysis", Access::kSignedIn,
      [ai](const CallContext& context, const json& data) { return generate(*ai, context, data); });
}

}  // namespace quorvel::functions::analysis
