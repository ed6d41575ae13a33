// Prints how many password verifications (Argon2id, interactive limits) and ID-token
// verifications (Ed25519) one core does per second.
#include "auth/id_token.h"
#include "auth/password.h"
#include "common/base64url.h"
#include "common/clock.h"

#include <chrono>
#include <cstdio>
#include <string>

namespace {

// Runs `work` back to back on the calling thread and divides the count by the elapsed seconds: 20
// runs in 0.5 s give 40 per second. The steady clock keeps a system time change from distorting
// the result.
template <typename Work>
double per_second(int iterations, Work&& work) {
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < iterations; ++i) work();
  const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
  return iterations / elapsed.count();
}

}  // namespace

int main() {
  using namespace quorvel::auth;
  using quorvel::base64url_encode;
  using quorvel::epoch_seconds;
  const auto hash = hash_password("mot-de-passe-du-banc").value();
  // The hash is made once, outside the timed loop, so only verification is measured.
  const double sign_ins =
      per_second(20, [&] { (void)verify_password(hash, "mot-de-passe-du-banc"); });

  // An Ed25519 seed is 32 bytes; a fixed one gives the same key on each run.
  const auto key = signing_key_from_seed(base64url_encode(std::string(32, 'k'))).value();
  const IdTokenSigner signer(key);
  const IdTokenVerifier verifier(key, nullptr);
  const auto token = signer.mint({"u1", "lea@exemple.fr", {{"orgId", "acme"}}, 0}, epoch_seconds());
  int accepted = 0;
  const double verifications =
      per_second(20000, [&] { accepted += verifier.verify(token) ? 1 : 0; });
  const double mints = per_second(20000, [&] {
    (void)signer.mint({"u1", "lea@exemple.fr", {}, 0}, 1);
  });

  std::printf("password verifications (Argon2id interactive, 1 thread): %.1f /s (%.0f ms each)\n",
              sign_ins, 1000.0 / sign_ins);
  std::printf("ID-token verifications (Ed25519, 1 thread): %.0f /s\n", verifications);
  std::printf("ID-token signatures (Ed25519, 1 thread): %.0f /s\n", mints);
  // A rejected token makes the run fail, so a rate made of refusals cannot pass for a good result.
  return accepted == 20000 ? 0 : 1;
}
