/*
 * Decides a request by finding the pattern that fits its path and running that pattern's rule.
 * Tenancy comes before suspension, and both before the rule; the first refusal is the answer.
 * can_see reduces can_read to yes or no, may_attempt_write only asks whether a fitting kind of
 * rule exists, and can_write runs that rule once the change is known. Nothing here locks, so add
 * and the setters must be finished before several threads start asking.
 */
#include "rules/rules.h"

#include "rules/field_checks.h"
#include "store/path.h"

namespace quorvel::rules {

void AccessRules::add(DocumentRules rules) {
  // patterns_ and rules_ run in parallel: entry i of one belongs to entry i of the other. The
  // pattern is built first because the move below may leave rules.pattern empty.
  patterns_.emplace_back(rules.pattern);
  rules_.push_back(std::move(rules));
}

std::optional<AccessRules::Match> AccessRules::match(
    const std::vector<std::string>& segments) const {
  // Where two patterns fit the same path, the one added first decides.
  for (std::size_t i = 0; i < rules_.size(); ++i) {
    if (auto params = patterns_[i].match(segments)) return Match{&rules_[i], std::move(*params)};
  }
  return std::nullopt;
}

Status AccessRules::check_tenancy(const std::optional<Caller>& caller, const Params& params) {
  if (!caller) return deny("Connexion requise.");
  const auto org = params.find("orgId");
  // A path without orgId passes for any signed-in caller, so its own rule must limit access, as
  // the sandbox rules do by uid. A caller without an organisation is refused on every path that
  // has one.
  if (org != params.end() && (!caller->org_id || *caller->org_id != org->second)) {
    return deny("Accès refusé : autre organisation.");
  }
  return allow();
}

bool AccessRules::is_suspended(const Params& params) const {
  const auto org = params.find("orgId");
  // is_active_ is tested first because calling an empty std::function throws.
  return is_active_ && org != params.end() && !is_active_(org->second);
}

Status organisation_suspended() {
  auto status = permission_denied("Organisation suspendue : l'accès est en pause.");
  // deny sets no such detail, so whoever receives the status can tell a suspension from a plain
  // refusal without reading the message.
  status.details()["reason"] = "organisation-suspended";
  return status;
}

Status AccessRules::can_read(const std::optional<Caller>& caller,
                             const store::Document& document) const {
  auto segments = store::split_segments(document.path);
  auto found = match(segments);
  if (!found || !found->rules->read) return deny();
  if (auto status = check_tenancy(caller, found->params); !status.ok()) return status;
  // Dereferencing caller is valid only because check_tenancy has already refused a missing one;
  // the same order holds in can_query and can_write.
  const ReadContext context{*caller, found->params, document, reader_.get ? &reader_ : nullptr};
  // Passing the suspension exception does not grant the read: the pattern's read rule below must
  // still allow it.
  if (is_suspended(found->params) && !(found->rules->readable_while_suspended &&
                                       found->rules->readable_while_suspended(context))) {
    return organisation_suspended();
  }
  return found->rules->read(context);
}

bool AccessRules::can_see(const std::optional<Caller>& caller,
                          const store::Document& document) const {
  return can_read(caller, document).ok();
}

Status AccessRules::can_query(const std::optional<Caller>& caller,
                              const store::Query& query) const {
  for (std::size_t i = 0; i < rules_.size(); ++i) {
    auto params = patterns_[i].match_collection(query.collection.segments);
    if (!params) continue;
    // The first pattern that fits the collection settles the query, so a missing list rule refuses
    // without trying later patterns.
    if (!rules_[i].list) return deny();
    if (auto status = check_tenancy(caller, *params); !status.ok()) return status;
    if (is_suspended(*params)) return organisation_suspended();
    return rules_[i].list({*caller, *params, query});
  }
  return deny();
}

Status AccessRules::can_write(const std::optional<Caller>& caller, const store::Write& write,
                              const store::Change& change, store::ReadView& view) const {
  auto found = match(write.path.segments);
  if (!found) return deny();
  if (auto status = check_tenancy(caller, found->params); !status.ok()) return status;
  if (is_suspended(found->params)) return organisation_suspended();
  const WriteContext context{*caller, found->params, write, change, view};
  // A delete needs the right to delete, even of a missing document. A write that requires an
  // existing document is an update even when the document is missing (it then fails with
  // not-found, but only for callers the update rule lets through).
  const bool updates = change.before.exists || store::requires_existing(write);
  // With no document before, a plain write takes the create rule, and one that requires an
  // existing document takes the update rule.
  const WriteRule& rule = !change.after.exists ? found->rules->remove
                          : updates            ? found->rules->update
                                               : found->rules->create;
  if (!rule) return deny();
  return rule(context);
}

Status AccessRules::may_attempt_write(const std::optional<Caller>& caller,
                                      const store::Write& head) const {
  auto found = match(head.path.segments);
  if (!found) return deny();
  if (auto status = check_tenancy(caller, found->params); !status.ok()) return status;
  if (is_suspended(found->params)) return organisation_suspended();
  const DocumentRules& rules = *found->rules;
  // Without either precondition the head does not tell whether the document exists, so a create or
  // an update rule is enough here; can_write picks between them later.
  const bool has_rule = head.op == store::Write::Op::kDelete ? static_cast<bool>(rules.remove)
                        : store::requires_absent(head)       ? static_cast<bool>(rules.create)
                        : store::requires_existing(head)     ? static_cast<bool>(rules.update)
                                                             : rules.create || rules.update;
  return has_rule ? allow() : deny();
}

}  // namespace quorvel::rules
