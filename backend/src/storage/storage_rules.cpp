/*
 * Decides who may write or read a stored object by matching its name against a fixed table of path
 * patterns. The first pattern that fits yields the captured ids, and these, compared with the
 * caller's organisation and uid, settle the answer; a name that fits none is refused. Size limits
 * come from the same table, while the quota folder and the owning organisation come from broader
 * patterns of their own.
 */
#include "storage/storage_rules.h"

#include "storage/object_name.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <map>
#include <vector>

namespace quorvel::storage {

namespace {

using Params = std::map<std::string_view, std::string_view>;

// One family of paths. `pattern` segments: a literal, "{name}" (one segment, captured) or a final
// "**" (one or more segments).
struct PathRule {
  std::string_view pattern;
  std::uint64_t max_bytes;
  // Compared exactly, so entries must be written as normalise_content_type returns them: lower
  // case, without parameters.
  std::vector<std::string_view> content_types;
  bool (*may_write)(const auth::Caller& caller, const Params& params);
};

bool is_member_of(const auth::Caller& caller, std::string_view org_id) {
  return caller.org_id && *caller.org_id == org_id;
}

// Params::at throws on an absent key, so a rule may use this only if its pattern captures both
// {orgId} and {uid}.
bool own_folder(const auth::Caller& caller, const Params& params) {
  return is_member_of(caller, params.at("orgId")) && caller.uid == params.at("uid");
}

// Paths for contest images join this table with their own limits.
const std::array<PathRule, 2>& path_rules() {
  // Order counts, since the first matching pattern decides. These two cannot overlap: their third
  // segments differ.
  static const std::array<PathRule, 2> rules{{
      {"orgs/{orgId}/users/{uid}/avatar/**",
       kMaxAvatarBytes,
       {"image/jpeg", "image/png", "image/webp", "image/gif"},
       own_folder},
      // A cagnotte contribution's photo or video, in the contributor's folder under the pot (the
      // contribution itself checks that the member may contribute).
      {"orgs/{orgId}/teamGifts/{teamGiftId}/contributions/{uid}/{file}",
       kMaxContributionMediaBytes,
       {"image/jpeg", "image/png", "image/webp", "image/gif", "image/heic", "video/mp4",
        "video/webm", "video/quicktime"},
       own_folder},
  }};
  return rules;
}

// Walks both names segment by segment. "orgs/a/users/b/avatar/p.png" fits the avatar pattern with
// orgId = a and uid = b: at "**" (index 5) the name has 6 segments. "orgs/a/users/b/avatar" has 5
// and fails there. The captures are views, so the pattern and the name must outlive them.
std::optional<Params> match(std::string_view pattern, std::string_view name) {
  const auto want = split_object_name(pattern);
  const auto have = split_object_name(name);
  Params params;
  for (std::size_t i = 0; i < want.size(); ++i) {
    if (want[i] == "**") return have.size() > i ? std::optional(params) : std::nullopt;
    if (i >= have.size()) return std::nullopt;
    if (want[i].starts_with('{') && want[i].ends_with('}')) {
      params[want[i].substr(1, want[i].size() - 2)] = have[i];
    } else if (want[i] != have[i]) {
      return std::nullopt;
    }
  }
  // Without "**" the lengths must agree, so a name with extra segments does not match.
  return have.size() == want.size() ? std::optional(params) : std::nullopt;
}

Status unauthenticated() {
  return Status{Code::kUnauthenticated, "Connexion requise pour accéder aux fichiers."};
}

Status denied(std::string_view name) {
  return Status{Code::kPermissionDenied, "Accès refusé à ce fichier.",
                nlohmann::json{{"name", std::string(name)}}};
}

}  // namespace

// A blank header gives an empty string, which no rule lists, so check_upload refuses it.
std::string normalise_content_type(std::string_view header) {
  header = header.substr(0, header.find(';'));
  const auto first = header.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  const auto last = header.find_last_not_of(" \t");
  std::string out(header.substr(first, last - first + 1));
  // std::tolower is undefined for negative values other than EOF, hence the unsigned char
  // parameter.
  std::transform(out.begin(), out.end(), out.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return out;
}

// The first matching rule is final: a refusal never falls through to a later one. The right to
// write is tested before type and size, so a stranger to the folder learns neither the accepted
// types nor the limit.
Status check_upload(const std::optional<auth::Caller>& caller, std::string_view name,
                    std::string_view content_type, std::uint64_t size) {
  if (!caller) return unauthenticated();
  for (const auto& rule : path_rules()) {
    const auto params = match(rule.pattern, name);
    if (!params) continue;
    if (!rule.may_write(*caller, *params)) return denied(name);
    if (std::find(rule.content_types.begin(), rule.content_types.end(), content_type) ==
        rule.content_types.end()) {
      std::string accepted;
      for (const auto type : rule.content_types) {
        accepted += (accepted.empty() ? "" : ", ") + std::string(type);
      }
      return Status{Code::kInvalidArgument,
                    "Type de fichier non accepté ici (accepté : " + accepted + ").",
                    nlohmann::json{{"contentType", std::string(content_type)}}};
    }
    // A file of exactly max_bytes passes.
    if (size > rule.max_bytes) {
      return Status{Code::kInvalidArgument,
                    "Fichier trop volumineux (au plus " +
                        std::to_string(rule.max_bytes / (std::uint64_t{1024} * 1024)) + " Mo).",
                    nlohmann::json{{"maxBytes", rule.max_bytes}}};
    }
    return Status::Ok();
  }
  return denied(name);
}

std::optional<std::uint64_t> max_bytes_for(std::string_view name) {
  for (const auto& rule : path_rules()) {
    if (match(rule.pattern, name)) return rule.max_bytes;
  }
  return std::nullopt;
}

// Membership is enough here, unlike for uploads. The name must still match a rule, so
// "orgs/a/notes.txt" is denied even to members of a.
Status check_download_url(const std::optional<auth::Caller>& caller, std::string_view name) {
  if (!caller) return unauthenticated();
  for (const auto& rule : path_rules()) {
    const auto params = match(rule.pattern, name);
    if (!params) continue;
    const auto org = params->find("orgId");
    if (org != params->end() && is_member_of(*caller, org->second)) return Status::Ok();
    return denied(name);
  }
  return denied(name);
}

// "orgs/a/users/b/avatar/p.png" counts against "orgs/a/users/b/"; the final slash keeps the prefix
// from also fitting user b2. Contribution media lie under teamGifts and get no quota.
std::optional<StorageQuota> quota_for(std::string_view name) {
  const auto params = match("orgs/{orgId}/users/{uid}/**", name);
  if (!params) return std::nullopt;
  return StorageQuota{
      "orgs/" + std::string(params->at("orgId")) + "/users/" + std::string(params->at("uid")) + "/",
      kMemberQuotaBytes};
}

// Looser than the rule table: any name with something below orgs/{orgId} has an organisation. The
// result points into `name`.
std::optional<std::string_view> organisation_of(std::string_view name) {
  const auto params = match("orgs/{orgId}/**", name);
  if (!params) return std::nullopt;
  return params->at("orgId");
}

}  // namespace quorvel::storage
