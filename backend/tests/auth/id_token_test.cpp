// ID tokens: what a verifier accepts and what it refuses.
#include "auth/id_token.h"
#include "common/base64url.h"
#include "common/clock.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using quorvel::base64url_decode;
using quorvel::base64url_encode;
using quorvel::epoch_seconds;
using quorvel::auth::check_id_token;
using quorvel::auth::IdTokenSigner;
using quorvel::auth::IdTokenVerifier;
using quorvel::auth::signing_key_from_seed;
using quorvel::auth::SigningKey;
using quorvel::auth::TokenSubject;

// The seed is 32 equal bytes, encoded as base64url. The same letter gives the same key each time,
// so a signer and a verifier can be built separately and still match, while 'a' and 'b' give
// different keys.
SigningKey key_from(char fill) {
  return signing_key_from_seed(base64url_encode(std::string(32, fill))).value();
}

// The custom claims include a uid of their own, so each test with this subject also has a token
// that tries to pass for someone else.
TokenSubject member() {
  return TokenSubject{"u1", "lea@example.fr", {{"orgId", "acme"}, {"uid", "someone-else"}}, 0};
}

TEST(IdToken, VerifiedTokenCarriesUidOrgAndClaims) {
  const IdTokenSigner signer(key_from('a'));
  // With nullptr there is no revocation check, and the result rests on the token alone.
  const IdTokenVerifier verifier(key_from('a'), nullptr);
  const auto caller = verifier.verify(signer.mint(member(), epoch_seconds()));
  ASSERT_TRUE(caller);
  EXPECT_EQ(caller->uid, "u1");  // a custom claim cannot shadow the uid
  EXPECT_EQ(caller->org_id, "acme");
  EXPECT_EQ(caller->claims["email"], "lea@example.fr");
  // A token is valid for one hour from its time of issue.
  EXPECT_EQ(caller->claims["exp"].get<std::int64_t>() - caller->claims["iat"].get<std::int64_t>(),
            3600);
}

TEST(IdToken, AccountWithoutOrganisationHasNoOrgId) {
  const IdTokenSigner signer(key_from('a'));
  const IdTokenVerifier verifier(key_from('a'), nullptr);
  const auto caller = verifier.verify(signer.mint({"u2", "x@example.fr", {}, 0}, epoch_seconds()));
  ASSERT_TRUE(caller);
  // org_id is optional: an account without the claim is still accepted, but belongs to no
  // organisation.
  EXPECT_FALSE(caller->org_id);
}

TEST(IdToken, RefusesForgedExpiredAndMalformedTokens) {
  const IdTokenSigner signer(key_from('a'));
  const auto now = epoch_seconds();
  const std::string good = signer.mint(member(), now);
  // A token is header.payload.signature. For "h.p.s" dot is 1 and second is 3, so substr(2, 1) is
  // the payload, and substr(second) keeps the dot along with the signature.
  const auto dot = good.find('.');
  const auto second = good.find('.', dot + 1);
  // The same payload with orgId changed, signature kept.
  auto payload = nlohmann::json::parse(*base64url_decode(good.substr(dot + 1, second - dot - 1)));
  payload["orgId"] = "other";
  const std::string tampered =
      good.substr(0, dot + 1) + base64url_encode(payload.dump()) + good.substr(second);
  // Only the header is replaced. A verifier that followed the algorithm named in the token would
  // skip the signature here.
  const std::string none_header =
      base64url_encode(R"({"alg":"none","typ":"JWT"})") + good.substr(dot);

  // "at" is the time of checking, so expiry needs no waiting. At now + 3600 the time equals exp
  // and the token is already refused: the last valid second is the one before.
  const struct {
    const char* name;
    std::string token;
    std::int64_t at;
  } cases[] = {
      {"valid", good, now},
      {"other key", IdTokenSigner(key_from('b')).mint(member(), now), now},
      {"tampered payload", tampered, now},
      {"alg none header", none_header, now},
      {"expired", good, now + 3600},
      {"issued in the future", good, now - 120},
      {"truncated", good.substr(0, good.size() - 3), now},
      {"extra segment", good + ".x", now},
      {"garbage", "not-a-token", now},
      {"empty", "", now},
  };
  for (const auto& c : cases) {
    // The key is 'a' in each case, so the token signed with 'b' differs from the valid one in its
    // key alone.
    const bool accepted = check_id_token(c.token, key_from('a'), c.at).has_value();
    EXPECT_EQ(accepted, std::string(c.name) == "valid") << c.name;
  }
}

TEST(IdToken, RevocationCheckSeesUidIssueTimeAndGeneration) {
  const IdTokenSigner signer(key_from('a'));
  const auto now = epoch_seconds();
  std::string seen_uid;
  std::int64_t seen_iat = 0;
  std::int64_t seen_generation = 0;
  // Returning true means revoked. The callback records what it is given, and the verification must
  // then fail although the token itself is good.
  const IdTokenVerifier verifier(key_from('a'), [&](const quorvel::auth::IssuedToken& token) {
    seen_uid = token.uid;
    seen_iat = token.issued_at;
    seen_generation = token.generation;
    return true;
  });
  auto subject = member();
  subject.generation = 7;
  subject.custom_claims["gen"] = 1;  // a custom claim cannot shadow the generation either
  // This call also fills the three values checked below, so it has to come first.
  EXPECT_FALSE(verifier.verify(signer.mint(subject, now)));
  EXPECT_EQ(seen_uid, "u1");
  EXPECT_EQ(seen_iat, now);
  EXPECT_EQ(seen_generation, 7);
}

TEST(IdToken, RememberedTokensAreStillCheckedForRevocation) {
  const IdTokenSigner signer(key_from('a'));
  bool revoked = false;
  // The flag is captured by reference, so changing it affects the next call on the same verifier.
  const IdTokenVerifier verifier(key_from('a'),
                                 [&](const quorvel::auth::IssuedToken&) { return revoked; });
  const auto token = signer.mint(member(), epoch_seconds());
  ASSERT_TRUE(verifier.verify(token));
  EXPECT_EQ(verifier.verify(token)->org_id, "acme");  // answered from what it remembers
  revoked = true;
  // The token was accepted twice just before. Remembering it may save the signature check but not
  // the question of revocation.
  EXPECT_FALSE(verifier.verify(token));
  // A token the verifier has seen does not make a tampered copy acceptable.
  revoked = false;
  auto tampered = token;
  // The new last character always differs from the old one. As revoked is false again, the refusal
  // can only come from the token itself.
  tampered.back() = tampered.back() == 'A' ? 'B' : 'A';
  EXPECT_FALSE(verifier.verify(tampered));
}

}  // namespace
