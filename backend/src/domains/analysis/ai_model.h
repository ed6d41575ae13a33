// The language model behind the AI analysis: any OpenAI-compatible chat-completions endpoint (a
// self-hosted llama.cpp or vLLM server, or a hosted one), named by the deployment:
//   QUORVEL_AI_ENDPOINT         the chat-completions address, e.g.
//   http://llm:8080/v1/chat/completions QUORVEL_AI_MODEL            the model name sent with each
//   request QUORVEL_AI_KEY              a bearer key, when the endpoint needs one (never logged)
//   QUORVEL_AI_TIMEOUT_SECONDS  how long an answer may take (default 20)
// Without an endpoint and a model, every analysis is the rule-based one.
#pragma once

#include "common/status.h"

#include <nlohmann/json.hpp>

#include <string>
#include <string_view>

namespace quorvel::functions::analysis {

// The largest answer read from the endpoint; a longer one is refused without being kept.
inline constexpr std::size_t kMaxModelAnswerBytes = std::size_t{256} * 1024;

struct AiSettings {
  std::string endpoint;
  std::string model;
  std::string key;
  long timeout_seconds = 20;

  [[nodiscard]] bool enabled() const { return !endpoint.empty() && !model.empty(); }
  static AiSettings from_environment();
};

// Asks the model for the analysis of `payload`; the answer is checked by parse_model_answer.
// Fails (unavailable or internal) on any transport error, timeout, HTTP error or bad shape.
Result<nlohmann::json> ask_model(const AiSettings& settings, const nlohmann::json& payload);

// The analysis inside a chat-completions answer body: the first choice's message content, a JSON
// object (fenced in ``` or not) of the expected shape. Texts are kept as plain text, trimmed to
// a reasonable length; lists are cut to a few entries. Fails with invalid-argument otherwise.
Result<nlohmann::json> parse_model_answer(std::string_view body);

// The instructions sent as the system message.
std::string_view model_instructions();

}  // namespace quorvel::functions::analysis
