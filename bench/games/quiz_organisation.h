// The organisation a live quiz is played in, written straight into the data folder before the
// server starts: an administrator who schedules and starts the game, and players whose wallets
// hold more than the entry fee; with an ID token for each, minted with the folder's signing key
// and checked by the server as any client's.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

struct QuizOrganisation {
  std::string admin_token;
  std::vector<std::string> player_tokens;  // player i is member u{i}
};

std::string player_uid(int player);

QuizOrganisation seed_quiz_organisation(const std::filesystem::path& data_dir, int players);
