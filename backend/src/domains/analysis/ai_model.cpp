/*
 * Builds a chat-completions request from a payload, sends it through libcurl under size and time
 * limits, and turns the reply into a JSON analysis of fixed shape. ask_model gathers the body
 * through the receive callback and hands it to parse_model_answer only after a complete transfer
 * with status 200. Parsing goes from the outer answer to the message content, then through one
 * checker per kind of list entry. The checkers build fresh objects, so fields they don't name are
 * dropped. The first bad required value ends the parse with a Status made by shape, which
 * ASSIGN_OR_RETURN carries up to the caller.
 */
#include "domains/analysis/ai_model.h"

#include <curl/curl.h>

#include <algorithm>
#include <cstdlib>
#include <initializer_list>
#include <optional>

namespace quorvel::functions::analysis {

namespace {

using nlohmann::json;

// Counted in code points, not bytes: "é" uses one of the 800 although it takes two bytes.
constexpr std::size_t kMaxText = 800;
// Entries past the eighth are left out without being checked, so a long list is shortened and not
// refused.
constexpr std::size_t kMaxListed = 8;
constexpr long kConnectTimeoutSeconds = 5;

std::string environment(const char* name) {
  const char* value = std::getenv(name);  // NOLINT(concurrency-mt-unsafe): read at start-up
  // A std::string can't be built from a null pointer, so an unset variable becomes an empty
  // string, the same as one set to nothing.
  return value == nullptr ? std::string() : std::string(value);
}

// `what` names the field or the part that failed; the text the model sent is not repeated in the
// message.
Status shape(const std::string& what) {
  return Status{Code::kInvalidArgument, "Réponse du modèle hors format : " + what};
}

// Valid UTF-8 text without control characters, cut at kMaxText code points.
std::optional<std::string> clean_text(const json& value, bool allow_empty = false) {
  if (!value.is_string()) return std::nullopt;
  const auto& text = value.get_ref<const std::string&>();
  std::string out;
  // Continuation bytes (10xxxxxx) don't raise this counter. It reaches 801 on the first byte of
  // the 801st character, and the loop stops with 800 kept.
  std::size_t code_points = 0;
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    // Tabs, carriage returns and other control bytes are dropped and newlines stay. The bytes of a
    // multi-byte character are 0x80 or more, so this test leaves them alone.
    if (byte < 0x20 && c != '\n') continue;
    // Cut before the first byte of a character: what is kept ends on a whole character.
    if ((byte & 0xC0U) != 0x80U && ++code_points > kMaxText) break;
    out.push_back(c);
  }
  // Trimming comes after the cut, so leading blanks use up part of the 800.
  const auto first = out.find_first_not_of(" \n");
  // A text of blanks only has no first position: it is refused, unless allow_empty turns it into
  // "".
  if (first == std::string::npos)
    return allow_empty ? std::optional<std::string>("") : std::nullopt;
  // For "  ok " the first kept position is 2 and the last is 3, which gives a length of 2.
  return out.substr(first, out.find_last_not_of(" \n") - first + 1);
}

std::optional<std::string> one_of(const json& value,
                                  std::initializer_list<std::string_view> allowed) {
  if (!value.is_string()) return std::nullopt;
  const auto& text = value.get_ref<const std::string&>();
  // The match is exact, so "High" is refused where "high" passes.
  if (std::find(allowed.begin(), allowed.end(), text) == allowed.end()) return std::nullopt;
  return text;
}

std::optional<std::string> confidence_level(const json& value) {
  return one_of(value, {"low", "medium", "high"});
}

// A missing or null field counts as an empty list unless `required`. With `required` the key must
// be there, but an empty array still passes. One entry that is blank or not a string refuses the
// whole list.
Result<json> texts(const json& object, const char* field, bool required) {
  const auto it = object.find(field);
  if (it == object.end() || it->is_null()) {
    if (required) return shape(field);
    return json::array();
  }
  if (!it->is_array()) return shape(field);
  json out = json::array();
  for (const auto& item : *it) {
    if (out.size() >= kMaxListed) break;
    const auto text = clean_text(item);
    if (!text) return shape(field);
    out.push_back(*text);
  }
  return out;
}

// Unlike texts, this has no optional form: the field must be an array, though it may be empty. The
// checkers passed as `entry` call item.value(), which throws on anything but an object, so the
// is_object test has to come first.
Result<json> list_of(const json& object, const char* field,
                     const std::function<Result<json>(const json&)>& entry) {
  const auto it = object.find(field);
  if (it == object.end() || !it->is_array()) return shape(field);
  json out = json::array();
  for (const auto& item : *it) {
    if (out.size() >= kMaxListed) break;
    if (!item.is_object()) return shape(field);
    ASSIGN_OR_RETURN(auto checked, entry(item));
    out.push_back(std::move(checked));
  }
  return out;
}

// item.value() gives null for a missing key, and clean_text and one_of refuse null like any other
// non-string. So `description` may be an empty string but may not be left out, while a missing
// `evidence` becomes [].
Result<json> key_signal(const json& item) {
  const auto type = one_of(item.value("type", json()), {"positive", "warning", "neutral"});
  const auto title = clean_text(item.value("title", json()));
  const auto description = clean_text(item.value("description", json()), true);
  const auto confidence = confidence_level(item.value("confidence", json()));
  if (!type || !title || !description || !confidence) return shape("keySignals");
  ASSIGN_OR_RETURN(auto evidence, texts(item, "evidence", false));
  return json{{"type", *type},
              {"title", *title},
              {"description", *description},
              {"confidence", *confidence},
              {"evidence", std::move(evidence)}};
}

Result<json> dimension(const json& item) {
  const auto label = clean_text(item.value("dimensionLabel", json()));
  const auto status = one_of(item.value("status", json()), {"up", "down", "stable", "mixed"});
  const auto interpretation = clean_text(item.value("interpretation", json()));
  if (!label || !status || !interpretation) return shape("dimensionAnalysis");
  return json{{"dimensionLabel", *label}, {"status", *status}, {"interpretation", *interpretation}};
}

Result<json> recommendation(const json& item) {
  const auto& priority = item.value("priority", json());
  // The type test comes first because get<int>() throws on a string or null. A 2.0 is refused too,
  // since it is stored as a float.
  if (!priority.is_number_integer() || priority.get<int>() < 1 || priority.get<int>() > 3) {
    return shape("recommendations");
  }
  const auto title = clean_text(item.value("title", json()));
  // Any string other than "7d" is written as "30d" below, so "14d" gives "30d"; a horizon that is
  // missing or not a string refuses the entry.
  const auto horizon = item.value("horizon", json());
  const auto confidence = confidence_level(item.value("confidence", json()));
  const auto why = clean_text(item.value("why", json()));
  if (!title || !horizon.is_string() || !confidence || !why) return shape("recommendations");
  ASSIGN_OR_RETURN(auto how, texts(item, "how", true));
  json out = {{"priority", priority.get<int>()},
              {"title", *title},
              {"horizon", horizon.get<std::string>() == "7d" ? "7d" : "30d"},
              {"confidence", *confidence},
              {"why", *why},
              {"how", std::move(how)}};
  // An impact that is missing, blank or not a string only leaves its key out; the recommendation
  // still stands.
  if (const auto impact = clean_text(item.value("expectedImpact", json()))) {
    out["expectedImpact"] = *impact;
  }
  return out;
}

// The JSON object inside the content, which models sometimes fence as a code block.
std::string_view unfenced(std::string_view content) {
  // Takes everything from the first '{' to the last '}', so fences and surrounding sentences fall
  // away. Without such a pair the view is empty, and the caller's json::parse rejects it. The
  // result points into `content` and must not outlive it.
  const auto open = content.find('{');
  const auto close = content.rfind('}');
  if (open == std::string_view::npos || close == std::string_view::npos || close < open) return {};
  return content.substr(open, close - open + 1);
}

// State of one transfer, handed to receive through CURLOPT_WRITEDATA. `too_long` lets ask_model
// tell a body that receive cut off from a network failure, as libcurl reports both as error codes.
struct Received {
  std::string body;
  bool too_long = false;
};

std::size_t receive(char* data, std::size_t size, std::size_t count, void* user) {
  auto* received = static_cast<Received*>(user);
  const std::size_t n = size * count;
  // libcurl delivers the body in chunks, so the limit is tested on what is already kept plus the
  // new bytes: exactly 262144 bytes pass, one more stops the transfer.
  if (received->body.size() + n > kMaxModelAnswerBytes) {
    received->too_long = true;
    return 0;  // stops the transfer
  }
  received->body.append(data, n);
  return n;
}

}  // namespace

AiSettings AiSettings::from_environment() {
  AiSettings settings{.endpoint = environment("QUORVEL_AI_ENDPOINT"),
                      .model = environment("QUORVEL_AI_MODEL"),
                      .key = environment("QUORVEL_AI_KEY")};
  const auto timeout = environment("QUORVEL_AI_TIMEOUT_SECONDS");
  if (!timeout.empty()) {
    // strtol stops at the first character that isn't part of a number: "45s" gives 45 and "abc"
    // gives 0. Values outside 1 to 300 are ignored, not clamped, so "600" leaves the default of
    // 20.
    const long seconds = std::strtol(timeout.c_str(), nullptr, 10);
    if (seconds > 0 && seconds <= 300) settings.timeout_seconds = seconds;
  }
  return settings;
}

std::string_view model_instructions() {
  // The field names and quoted choices have to match what parse_model_answer and its checkers
  // accept: a new status added only to this text would be refused when the model used it.
  return "Tu es un analyste du bien-être au travail. Tu reçois les indicateurs agrégés et "
         "anonymisés d'une équipe pour une semaine (aucune donnée individuelle). Réponds en "
         "français, uniquement par un objet JSON de cette forme : {\"summary\": texte, "
         "\"overallConfidence\": \"low\"|\"medium\"|\"high\", \"keySignals\": [{\"type\": "
         "\"positive\"|\"warning\"|\"neutral\", \"title\": texte, \"description\": texte, "
         "\"confidence\": \"low\"|\"medium\"|\"high\", \"evidence\": [texte]}], "
         "\"dimensionAnalysis\": [{\"dimensionLabel\": texte, \"status\": "
         "\"up\"|\"down\"|\"stable\"|\"mixed\", \"interpretation\": texte}], \"recommendations\": "
         "[{\"priority\": 1|2|3, \"title\": texte, \"horizon\": \"7d\"|\"30d\", \"confidence\": "
         "\"low\"|\"medium\"|\"high\", \"why\": texte, \"how\": [texte], \"expectedImpact\": "
         "texte}], \"watchouts\": [texte], \"limitations\": [texte]}. Une entrée de "
         "dimensionAnalysis par dimension du mood, au plus quatre recommandations, des preuves "
         "chiffrées tirées des données. Ne cite aucune personne et n'invente aucun chiffre.";
}

Result<json> parse_model_answer(std::string_view body) {
  // The `false` turns exceptions off: bad JSON comes back as a discarded value, which has to be
  // tested before the content is read.
  const auto answer = json::parse(body, nullptr, false);
  if (answer.is_discarded() || !answer.is_object()) return shape("corps non JSON");
  const json::json_pointer content_path("/choices/0/message/content");
  // at() throws on a path that doesn't resolve, so contains() is asked first; this also covers an
  // empty `choices` array.
  if (!answer.contains(content_path) || !answer.at(content_path).is_string()) {
    return shape("message absent");
  }
  // unfenced returns a view into the temporary string made by get(). That string lives until the
  // end of this statement, so the parse has to stay in the same expression.
  const auto analysis =
      json::parse(unfenced(answer.at(content_path).get<std::string>()), nullptr, false);
  if (analysis.is_discarded() || !analysis.is_object()) return shape("contenu non JSON");
  const auto summary = clean_text(analysis.value("summary", json()));
  const auto confidence = confidence_level(analysis.value("overallConfidence", json()));
  if (!summary || !confidence) return shape("summary");
  ASSIGN_OR_RETURN(auto signals, list_of(analysis, "keySignals", key_signal));
  ASSIGN_OR_RETURN(auto dimensions, list_of(analysis, "dimensionAnalysis", dimension));
  ASSIGN_OR_RETURN(auto recommendations, list_of(analysis, "recommendations", recommendation));
  ASSIGN_OR_RETURN(auto watchouts, texts(analysis, "watchouts", false));
  ASSIGN_OR_RETURN(auto limitations, texts(analysis, "limitations", false));
  return json{{"summary", *summary},
              {"overallConfidence", *confidence},
              {"keySignals", std::move(signals)},
              {"dimensionAnalysis", std::move(dimensions)},
              {"recommendations", std::move(recommendations)},
              {"watchouts", std::move(watchouts)},
              {"limitations", std::move(limitations)}};
}

Result<json> ask_model(const AiSettings& settings, const json& payload) {
  if (!settings.enabled()) return Status{Code::kFailedPrecondition, "Aucun modèle configuré."};
  const json request = {{"model", settings.model},
                        {"temperature", 0.2},
                        {"max_tokens", 1500},
                        {"response_format", {{"type", "json_object"}}},
                        {"messages",
                         {{{"role", "system"}, {"content", model_instructions()}},
                          {{"role", "user"}, {"content", payload.dump()}}}}};
  // CURLOPT_POSTFIELDS keeps the pointer and makes no copy, so `body` has to stay alive and
  // unchanged until curl_easy_perform returns.
  const std::string body = request.dump();
  CURL* curl = curl_easy_init();
  if (curl == nullptr) return Status{Code::kInternal, "libcurl indisponible"};
  Received received;
  curl_slist* headers = curl_slist_append(nullptr, "Content-Type: application/json");
  std::string authorization;
  if (!settings.key.empty()) {
    authorization = "Authorization: Bearer " + settings.key;
    headers = curl_slist_append(headers, authorization.c_str());
  }
  curl_easy_setopt(curl, CURLOPT_URL, settings.endpoint.c_str());
  // Keeps a configured endpoint from selecting one of libcurl's other schemes, such as file.
  curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
  curl_easy_setopt(curl, CURLOPT_POSTFIELDS, body.c_str());
  curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE, static_cast<long>(body.size()));
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, receive);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &received);
  // A total limit under 5 seconds also shortens the connection phase: with timeout_seconds at 3,
  // both limits are 3.
  curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT,
                   std::min(kConnectTimeoutSeconds, settings.timeout_seconds));
  curl_easy_setopt(curl, CURLOPT_TIMEOUT, settings.timeout_seconds);
  // Keeps libcurl from using signals for its timeouts, which matters when several threads run
  // transfers.
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  const CURLcode result = curl_easy_perform(curl);
  long status = 0;
  curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
  // libcurl doesn't copy the header list either, so it can be freed only after the transfer. The
  // status is read above because it can't be asked for once the handle is gone.
  curl_slist_free_all(headers);
  curl_easy_cleanup(curl);
  // Tested before `result`: stopping in receive makes libcurl report a write error, which would
  // hide the real cause.
  if (received.too_long) return Status{Code::kUnavailable, "Réponse du modèle trop longue."};
  if (result != CURLE_OK) return Status{Code::kUnavailable, curl_easy_strerror(result)};
  // libcurl counts an HTTP error as a successful transfer, so the status needs its own test.
  // Redirects aren't followed by default, so a 301 fails here as well.
  if (status != 200) {
    return Status{Code::kUnavailable, "Le modèle a répondu " + std::to_string(status) + "."};
  }
  return parse_model_answer(received.body);
}

}  // namespace quorvel::functions::analysis
