// The team gift's vocabulary, shared by its rules and its backend work.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace quorvel::domains::gifts {

// Compared with a character count in the rules, unlike kMaxNameBytes, which is compared with the
// string's size.
inline constexpr std::size_t kMaxPotName = 80;         // characters
inline constexpr std::size_t kMaxPotMessage = 500;     // characters, invitation and messages
// Applies to each list on its own, so a "mixed" audience may name 500 services and 500 people.
inline constexpr std::size_t kMaxAudienceIds = 500;    // services or people listed
// An accented letter takes two or more bytes in UTF-8, so this bound allows fewer such characters
// than plain ones.
inline constexpr std::size_t kMaxNameBytes = 400;      // a display name as the client copies it
// Inclusive, and per contribution. As contribute() keeps one entry per member and pot, it is also
// the most one member can put into a pot.
inline constexpr std::int64_t kMaxContribution = 500;  // coins
// Comes to 52,428,800 bytes. The first factor is already 64 bits wide, so the whole product is
// computed in that width.
inline constexpr std::uint64_t kMaxMediaBytes = std::uint64_t{50} * 1024 * 1024;

// Every field of a new pot, as its organiser's client writes it.
inline constexpr std::array<std::string_view, 25> kTeamGiftFields = {"orgId",
                                                                     "organizerUid",
                                                                     "organizerName",
                                                                     "organizerPhotoURL",
                                                                     "beneficiaryUid",
                                                                     "beneficiaryName",
                                                                     "beneficiaryPhotoURL",
                                                                     "name",
                                                                     "occasionType",
                                                                     "introMessage",
                                                                     "audienceType",
                                                                     "audienceServiceIds",
                                                                     "audienceUserIds",
                                                                     "targetUids",
                                                                     "targetCount",
                                                                     "totalAmount",
                                                                     "contributionCount",
                                                                     "status",
                                                                     "deadline",
                                                                     "reminderSent",
                                                                     "sendProcessed",
                                                                     "closedAt",
                                                                     "sentAt",
                                                                     "createdAt",
                                                                     "updatedAt"};

// Catches unknown keys, while create_pot() walks the same array to find missing ones. Adding a
// field to the array therefore makes it both permitted and required in a new pot.
inline bool is_team_gift_field(std::string_view key) {
  for (const auto field : kTeamGiftFields) {
    if (field == key) return true;
  }
  return false;
}

// The match is exact, so "Birthday" is refused. A new occasion has to be added here before
// create_pot() accepts it.
inline bool is_occasion(std::string_view key) {
  return key == "birthday" || key == "farewell" || key == "birth" || key == "congratulations" ||
         key == "other";
}

// Where a contributor's photo or video is stored: their own folder under the pot.
inline std::string contribution_media_folder(const std::string& org_id, const std::string& pot_id,
                                             const std::string& uid) {
  // The closing slash matters: it stops the folder of "ab" from being a prefix of the folder of
  // "abc", and it lets the callables obtain the file's name by skipping the folder's length.
  return "orgs/" + org_id + "/teamGifts/" + pot_id + "/contributions/" + uid + "/";
}

}  // namespace quorvel::domains::gifts
