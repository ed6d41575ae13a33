/*
 * Mints Ed25519-signed JWTs, checks them and caches the checked ones. IdTokenSigner::mint writes
 * header.payload.signature; check_id_token is a stateless check that verifies the signature before
 * it parses any JSON. IdTokenVerifier::verify puts a cache keyed by the whole token in front of
 * that check, then consults the revocation callback for cached and new tokens alike.
 */
#include "auth/id_token.h"

#include "common/base64url.h"
#include "common/clock.h"

#include <sodium.h>

#include <array>

namespace quorvel::auth {

namespace {

// Seconds by which "iat" may lie ahead of the local clock: at 1000, a token issued at 1060 is
// accepted and one issued at 1061 is not. Expiry gets no such margin.
constexpr std::int64_t kClockLeeway = 60;
const std::array<const char*, 9> kReservedClaims = {"iss", "aud", "sub",       "uid", "email",
                                                    "iat", "exp", "auth_time", "gen"};

std::string header_for(const SigningKey& key) {
  return nlohmann::json{{"alg", "EdDSA"}, {"typ", "JWT"}, {"kid", key.key_id}}.dump();
}

}  // namespace

IdTokenSigner::IdTokenSigner(SigningKey key, std::chrono::seconds lifetime)
    : key_(std::move(key)), lifetime_(lifetime) {}

std::string IdTokenSigner::mint(const TokenSubject& subject, std::int64_t now) const {
  nlohmann::json payload = nlohmann::json::object();
  if (subject.custom_claims.is_object()) {
    for (const auto& [name, value] : subject.custom_claims.items()) payload[name] = value;
  }
  // Runs after the custom claims are copied and before the real values are written, so an
  // account's claims cannot set these names.
  for (const char* reserved : kReservedClaims) payload.erase(reserved);
  payload["iss"] = kTokenIssuer;
  payload["aud"] = kTokenIssuer;
  payload["sub"] = subject.uid;
  payload["uid"] = subject.uid;
  payload["email"] = subject.email;
  payload["iat"] = now;
  payload["exp"] = now + lifetime_.count();
  // A zero auth_time means no sign-in time is known, so the issue time stands in for it.
  payload["auth_time"] = subject.auth_time == 0 ? now : subject.auth_time;
  payload["gen"] = subject.generation;

  // The signature covers the encoded text, not the JSON, so a checker must verify the exact
  // characters received.
  const std::string signing_input =
      base64url_encode(header_for(key_)) + "." + base64url_encode(payload.dump());
  std::array<unsigned char, crypto_sign_BYTES> signature{};
  crypto_sign_detached(signature.data(), nullptr,
                       reinterpret_cast<const unsigned char*>(signing_input.data()),
                       signing_input.size(), key_.secret.data());
  return signing_input + "." +
         base64url_encode(
             std::string_view(reinterpret_cast<const char*>(signature.data()), signature.size()));
}

std::optional<nlohmann::json> check_id_token(std::string_view token, const SigningKey& key,
                                             std::int64_t now) {
  const auto first_dot = token.find('.');
  if (first_dot == std::string_view::npos) return std::nullopt;
  const auto second_dot = token.find('.', first_dot + 1);
  // Exactly two dots are required; a third one makes the token malformed.
  if (second_dot == std::string_view::npos || token.find('.', second_dot + 1) != token.npos) {
    return std::nullopt;
  }
  const auto signing_input = token.substr(0, second_dot);
  const auto signature = base64url_decode(token.substr(second_dot + 1));
  // The length must be checked first, because libsodium reads crypto_sign_BYTES bytes from the
  // pointer whatever the string holds.
  if (!signature || signature->size() != crypto_sign_BYTES) return std::nullopt;
  if (crypto_sign_verify_detached(reinterpret_cast<const unsigned char*>(signature->data()),
                                  reinterpret_cast<const unsigned char*>(signing_input.data()),
                                  signing_input.size(), key.public_key.data()) != 0) {
    return std::nullopt;
  }
  const auto header_text = base64url_decode(token.substr(0, first_dot));
  const auto payload_text =
      base64url_decode(token.substr(first_dot + 1, second_dot - first_dot - 1));
  if (!header_text || !payload_text) return std::nullopt;
  const auto header = nlohmann::json::parse(*header_text, nullptr, false);
  auto payload = nlohmann::json::parse(*payload_text, nullptr, false);
  // The algorithm is fixed in the code; the header can only agree with it, not choose another.
  if (!header.is_object() || header.value("alg", "") != "EdDSA" || !payload.is_object()) {
    return std::nullopt;
  }
  // Gives nothing for a missing or non-integer claim, so "exp": "4600" or 4600.5 makes the token
  // invalid.
  const auto number = [&](const char* name) -> std::optional<std::int64_t> {
    const auto it = payload.find(name);
    if (it == payload.end() || !it->is_number_integer()) return std::nullopt;
    return it->get<std::int64_t>();
  };
  const auto issued = number("iat");
  const auto expires = number("exp");
  // Expiry is exclusive: a token with exp 4600 is valid at 4599 and refused at 4600.
  if (!issued || !expires || now >= *expires || *issued > now + kClockLeeway) return std::nullopt;
  if (payload.value("iss", "") != kTokenIssuer || payload.value("aud", "") != kTokenIssuer) {
    return std::nullopt;
  }
  // A non-empty string uid equal to sub is guaranteed from here on; verify relies on that when it
  // reads uid without checking.
  const auto uid = payload.find("uid");
  if (uid == payload.end() || !uid->is_string() || uid->get_ref<const std::string&>().empty() ||
      payload.value("sub", "") != uid->get_ref<const std::string&>()) {
    return std::nullopt;
  }
  return payload;
}

// An empty is_revoked is allowed and turns the revocation check off.
IdTokenVerifier::IdTokenVerifier(SigningKey key, RevocationCheck is_revoked)
    : key_(std::move(key)), is_revoked_(std::move(is_revoked)) {}

std::optional<Caller> IdTokenVerifier::verify(std::string_view token) const {
  const auto now = epoch_seconds();
  std::optional<Verified> verified;
  {
    // Held only for the lookup, so signature checks do not block other threads. Two threads may
    // check the same new token at once; the later emplace then changes nothing.
    std::lock_guard lock(cache_mutex_);
    if (auto it = cache_.find(std::string(token)); it != cache_.end()) {
      if (it->second.expires_at > now) {
        verified = it->second;
      } else {
        // An expired entry is dropped, and check_id_token below then refuses the token by its exp.
        cache_.erase(it);
      }
    }
  }
  if (!verified) {
    auto payload = check_id_token(token, key_, now);
    if (!payload) return std::nullopt;
    Verified fresh;
    fresh.caller.uid = (*payload)["uid"].get<std::string>();
    fresh.issued_at = (*payload)["iat"].get<std::int64_t>();
    fresh.expires_at = (*payload)["exp"].get<std::int64_t>();
    if (const auto gen = payload->find("gen"); gen != payload->end() && gen->is_number_integer()) {
      fresh.generation = gen->get<std::int64_t>();
    }
    if (const auto org = payload->find("orgId"); org != payload->end() && org->is_string()) {
      fresh.caller.org_id = org->get<std::string>();
    }
    // Must follow the reads above, since it moves the payload away.
    fresh.caller.claims = std::move(*payload);
    std::lock_guard lock(cache_mutex_);
    // Bounded: forgetting everything now and then costs one signature check per live token.
    if (cache_.size() >= kCacheLimit) cache_.clear();
    cache_.emplace(std::string(token), fresh);
    verified = std::move(fresh);
  }
  // Called without the lock, so a slow callback does not hold up the cache. The uid is passed by
  // reference and is valid only during the call.
  if (is_revoked_ &&
      is_revoked_({verified->caller.uid, verified->issued_at, verified->generation})) {
    return std::nullopt;
  }
  return std::move(verified->caller);
}

}  // namespace quorvel::auth
