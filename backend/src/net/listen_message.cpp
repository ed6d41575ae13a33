/*
 * Turns a client's JSON text into a ClientMessage, reporting bad input in its error field instead
 * of throwing. read_client_message() parses the text, checks that it is an object with a text
 * type, and branches on that type; read_listen() handles the one that carries a target. The
 * functions share no state.
 */
#include "net/listen_message.h"

#include "store/path.h"
#include "store/value.h"
#include "store/value_codec.h"

#include <nlohmann/json.hpp>

namespace quorvel::net {

namespace {

ClientMessage invalid(Status error) {
  ClientMessage message;
  message.error = std::move(error);
  return message;
}

// Errors found before the id is known give kInvalid; later ones keep kListen and target_id, so the
// answer can name the target. A targetId of 0, -1 or 1.0 is refused.
ClientMessage read_listen(const nlohmann::json& json) {
  const auto id = json.find("targetId");
  if (id == json.end() || !id->is_number_integer() || id->get<std::int64_t>() <= 0) {
    return invalid(invalid_argument("targetId : entier positif attendu."));
  }
  ClientMessage message;
  message.kind = ClientMessage::Kind::kListen;
  message.target_id = id->get<std::int64_t>();
  const bool has_document = json.contains("document");
  const bool has_query = json.contains("query");
  // Equal flags mean both or neither is present. The three keys are type, targetId and the
  // document or query, so an extra key is refused.
  if (has_document == has_query || json.size() != 3) {
    message.error = invalid_argument("listen attend document ou query.");
    return message;
  }
  realtime::TargetSpec spec;
  if (has_document) {
    const auto& path = json["document"];
    auto parsed = path.is_string()
                      ? store::parse_document_path(path.get<std::string>())
                      : Result<store::ResourcePath>(invalid_argument("Chemin attendu."));
    if (!parsed.ok()) {
      message.error = parsed.status();
      return message;
    }
    spec.what = std::move(*parsed);
  } else {
    auto query = store::decode_query(json["query"]);
    if (!query.ok()) {
      message.error = query.status();
      return message;
    }
    spec.what = std::move(*query);
  }
  message.target = std::move(spec);
  return message;
}

}  // namespace

ClientMessage read_client_message(std::string_view text) {
  auto json = store::parse_json(text);
  if (!json.ok()) return invalid(json.status());
  if (!json->is_object() || !json->contains("type") || !(*json)["type"].is_string()) {
    return invalid(invalid_argument("Message sans type."));
  }
  // A reference into json, which must therefore outlive its uses below.
  const auto& type = (*json)["type"].get_ref<const std::string&>();
  ClientMessage message;
  if (type == "ping") {
    message.kind = ClientMessage::Kind::kPing;
  } else if (type == "auth" || type == "renew") {
    message.kind = type == "auth" ? ClientMessage::Kind::kAuth : ClientMessage::Kind::kRenew;
    const auto token = json->find("token");
    // A missing or non-text token is no error here: the kind stays set and token stays empty for
    // the caller to check.
    if (token != json->end() && token->is_string()) message.token = token->get<std::string>();
  } else if (type == "listen") {
    message = read_listen(*json);
  } else if (type == "unlisten") {
    const auto id = json->find("targetId");
    // Unlike listen, this accepts zero and negative ids, so the caller must cope with an id that
    // no target has.
    if (id == json->end() || !id->is_number_integer()) {
      return invalid(invalid_argument("targetId attendu."));
    }
    message.kind = ClientMessage::Kind::kUnlisten;
    message.target_id = id->get<std::int64_t>();
  } else {
    return invalid(invalid_argument("Type de message inconnu : " + type));
  }
  return message;
}

}  // namespace quorvel::net
