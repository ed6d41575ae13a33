// The organisation, its services, member profiles and manager scopes.
#include "domains/people/organisation_rules.h"

#include "rules/field_checks.h"
#include "rules/stored_file_address.h"
#include "storage/storage_api.h"

namespace quorvel::rules {

namespace {

// featuresSeen records which introductions a member has seen: a handful of short keys, read by
// every colleague with the profile, so it may not grow without bound.
constexpr std::size_t kMaxFeaturesSeen = 100;
constexpr std::size_t kMaxFeatureKeyBytes = 64;

std::size_t count_code_points(std::string_view text) {
  std::size_t count = 0;
  for (const char c : text) count += (static_cast<unsigned char>(c) & 0xC0) != 0x80 ? 1 : 0;
  return count;
}

std::string_view trim(std::string_view text) {
  const auto first = text.find_first_not_of(" \t\r\n");
  if (first == std::string_view::npos) return {};
  const auto last = text.find_last_not_of(" \t\r\n");
  return text.substr(first, last - first + 1);
}

// photoPath names one of the member's own files, photoURL is this server's download address of
// one; either may be null.
Status check_photo(const WriteContext& c, const char* name,
                   const std::optional<std::string>& public_url) {
  const auto* value = field(c.change.after, {name});
  if (value == nullptr || value->is_null()) return allow();
  const std::string folder = "orgs/" + c.params.at("orgId") + "/users/" + c.params.at("uid") + "/";
  const bool own =
      value->is_string() && (std::string_view(name) == "photoPath"
                                 ? is_file_in(value->as_string(), folder)
                                 : is_download_address_in(value->as_string(), folder, public_url));
  return own ? allow() : deny("Photo invalide : seulement un fichier de son propre dossier.");
}

Status check_profile_update(const WriteContext& c) {
  if (!is_self(c.caller, c.params, "uid")) return deny("Accès refusé : profil d'un autre membre.");
  if (auto s =
          only_changes(c.change, {"pseudo", "photoURL", "photoPath", "featuresSeen", "updatedAt"});
      !s.ok()) {
    return s;
  }
  const auto changed = changed_keys(c.change);
  if (changed.contains("pseudo")) {
    const auto* pseudo = field(c.change.after, {"pseudo"});
    if (pseudo == nullptr || !pseudo->is_string()) return deny("Pseudo invalide.");
    const auto length = count_code_points(trim(pseudo->as_string()));
    if (length < 3 || length > 50) return deny("Le pseudo doit faire entre 3 et 50 caractères");
  }
  static const auto public_url = storage::public_url_from_environment();
  for (const char* name : {"photoURL", "photoPath"}) {
    if (!changed.contains(name)) continue;
    if (auto s = check_photo(c, name, public_url); !s.ok()) return s;
  }
  if (changed.contains("featuresSeen")) {
    const auto* seen = field(c.change.after, {"featuresSeen"});
    if (seen == nullptr || !seen->is_map()) return deny("featuresSeen invalide.");
    if (seen->as_map().size() > kMaxFeaturesSeen) {
      return deny("featuresSeen : " + std::to_string(kMaxFeaturesSeen) + " clés au plus.");
    }
    for (const auto& [key, value] : seen->as_map()) {
      if (!value.is_bool()) return deny("featuresSeen n'accepte que des booléens.");
      if (key.size() > kMaxFeatureKeyBytes) {
        return deny("featuresSeen : clés de " + std::to_string(kMaxFeatureKeyBytes) +
                    " octets au plus.");
      }
    }
  }
  if (changed.contains("updatedAt") && !is_commit_time(c.change, {"updatedAt"})) {
    return deny("updatedAt doit être l'heure du serveur.");
  }
  return allow();
}

}  // namespace

std::vector<DocumentRules> organisation_rules() {
  return {
      // Readable by its members even when the organisation is suspended (isActive false), so
      // that the client can show why. Written only by the server.
      {.pattern = "orgs/{orgId}",
       .read = any_member,
       .readable_while_suspended = [](const ReadContext&) { return true; }},
      {.pattern = "orgs/{orgId}/services/{serviceId}", .read = any_member, .list = any_member},
      // While the organisation is suspended a member still reads their own profile: the session
      // needs it to reach the suspension screen.
      {.pattern = "orgs/{orgId}/users/{uid}",
       .read = any_member,
       .list = any_member,
       .update = check_profile_update,
       .readable_while_suspended =
           [](const ReadContext& c) { return is_self(c.caller, c.params, "uid"); }},
      // Members see who has been invited (colleague lists offer to re-send); only the server
      // writes.
      {.pattern = "orgs/{orgId}/invitations/{invitationId}",
       .read = any_member,
       .list = any_member},
      // A manager reads only their own scope; a missing one is decided from the path.
      {.pattern = "orgs/{orgId}/managerScopes/{uid}", .read = owner()},
  };
}

}  // namespace quorvel::rules
