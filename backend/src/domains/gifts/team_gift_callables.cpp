/*
 * Turns two signed-in calls into team gift operations. Each handler checks the JSON payload
 * against the caller's identity, then hands plain values to contribute() or send_pot(), which hold
 * the rules about the pot's state. Both go through pot_of(), so the organisation is compared
 * before the operation starts. A contribution is read in full first, so a bad amount, message or
 * media costs no transaction. An error from either stage is returned unchanged, and {ok: true}
 * also covers a repeat that found its work already done.
 */
#include "domains/gifts/team_gift_callables.h"

#include "common/plain_id.h"
#include "domains/gifts/team_gift_model.h"
#include "domains/gifts/team_gifts.h"
#include "rules/stored_file_address.h"

namespace quorvel::domains::gifts {

namespace {

using functions::CallContext;

Status invalid(std::string message) { return {Code::kInvalidArgument, std::move(message)}; }

// The payload's organisation and pot, the organisation being the caller's.
Result<std::pair<std::string, std::string>> pot_of(const CallContext& context,
                                                   const nlohmann::json& data) {
  ASSIGN_OR_RETURN(auto org_id, functions::required_string(data, "orgId", 128));
  // A call without a caller stops here too, which is why the sendTeamGift handler can read
  // context.caller->uid right after pot_of() succeeds.
  if (!context.caller || context.caller->org_id != org_id) {
    return Status{Code::kPermissionDenied, "Cette cagnotte appartient à une autre organisation."};
  }
  ASSIGN_OR_RETURN(auto pot_id, functions::required_string(data, "teamGiftId", 128));
  // The identifier is later joined into a document path and a media folder, so its form is checked
  // before either is built.
  if (!is_plain_id(pot_id, 128)) return invalid("Identifiant de cagnotte invalide.");
  return std::pair{std::move(org_id), std::move(pot_id)};
}

// Blank text gives an empty string, which read_contribution() then refuses. In "  ok " the first
// kept position is 2 and the last is 3, so two characters remain.
std::string trimmed(const std::string& text) {
  const auto first = text.find_first_not_of(" \t\r\n");
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

Result<Contribution> read_contribution(const CallContext& context, const nlohmann::json& data,
                                       const std::optional<std::string>& public_url) {
  if (!context.caller) return Status{Code::kUnauthenticated, "Connexion requise."};
  ASSIGN_OR_RETURN(auto pot, pot_of(context, data));
  Contribution c{
      .org_id = std::move(pot.first), .pot_id = std::move(pot.second), .uid = context.caller->uid};
  const auto amount = data.find("amount");
  // The type is tested before the value is read, so 2.5 is refused instead of being truncated and
  // "20" does not throw. Both 1 and 500 are accepted.
  if (amount == data.end() || !amount->is_number_integer() || amount->get<std::int64_t>() < 1 ||
      amount->get<std::int64_t>() > kMaxContribution) {
    return invalid("Le montant est un nombre entier de 1 à 500 ɱ.");
  }
  c.amount = amount->get<std::int64_t>();
  const auto message = data.find("message");
  if (message == data.end() || !message->is_string()) return invalid("Écrivez un petit mot.");
  // Trimming comes before the tests and the storage, so outer blanks don't count towards the limit
  // and a retry compares equal in contribute().
  c.message = trimmed(message->get<std::string>());
  if (c.message.empty()) return invalid("Écrivez un petit mot.");
  if (functions::code_point_count(c.message) > kMaxPotMessage) {
    return invalid("Le message fait au plus 500 caractères.");
  }
  // An explicit null counts as absent, so a client may send all three media keys as null for a
  // contribution without media.
  const bool has_url = data.contains("mediaURL") && !data["mediaURL"].is_null();
  const bool has_path = data.contains("mediaPath") && !data["mediaPath"].is_null();
  const bool has_type = data.contains("mediaType") && !data["mediaType"].is_null();
  if (!has_url && !has_path && !has_type) return c;
  // The presence flags are tested first because operator[] on a const JSON object must not be
  // given a missing key.
  if (!has_url || !has_path || !has_type || !data["mediaURL"].is_string() ||
      !data["mediaPath"].is_string() || !data["mediaType"].is_string()) {
    return invalid("Média incomplet : adresse, chemin et type vont ensemble.");
  }
  const auto type = data["mediaType"].get<std::string>();
  if (type != "photo" && type != "video")
    return invalid("Format non supporté (photo ou vidéo uniquement).");
  const auto folder = contribution_media_folder(c.org_id, c.pot_id, c.uid);
  const auto path = data["mediaPath"].get<std::string>();
  const auto url = data["mediaURL"].get<std::string>();
  // The folder test on the path precedes substr, which would throw on a path shorter than the
  // folder. The address must also contain what follows the folder: for a path ending in "/a.jpg",
  // it has to contain "a.jpg", so both name the same file.
  if (!rules::is_file_in(path, folder) || !rules::is_download_address_in(url, folder, public_url) ||
      url.find(path.substr(folder.size())) == std::string::npos) {
    return invalid("Le média doit être un fichier envoyé pour cette contribution.");
  }
  c.media_url = url;
  c.media_path = path;
  c.media_type = type;
  return c;
}

}  // namespace

// The store is captured by reference and must outlive the registered handlers, while the clock and
// public address are moved into the contribution handler, the only one that uses them.
void register_team_gift_callables(functions::CallableRegistry& callables, store::Store& store,
                                  std::function<std::int64_t()> clock,
                                  std::optional<std::string> public_url) {
  callables.add(
      "contributeToTeamGift", functions::Access::kSignedIn,
      [&store, clock = std::move(clock), public_url = std::move(public_url)](
          const CallContext& context, const nlohmann::json& data) -> Result<nlohmann::json> {
        ASSIGN_OR_RETURN(const auto contribution, read_contribution(context, data, public_url));
        if (auto done = contribute(store, contribution, clock()); !done.ok()) return done;
        return nlohmann::json{{"ok", true}};
      });
  callables.add(
      "sendTeamGift", functions::Access::kSignedIn,
      [&store](const CallContext& context, const nlohmann::json& data) -> Result<nlohmann::json> {
        ASSIGN_OR_RETURN(const auto pot, pot_of(context, data));
        if (auto done = send_pot(store, pot.first, pot.second, context.caller->uid); !done.ok()) {
          return done;
        }
        return nlohmann::json{{"ok", true}};
      });
}

}  // namespace quorvel::domains::gifts
