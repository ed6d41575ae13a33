/*
 * Turns a fixed list of sample posts into store documents under the demo organisation's wallPosts.
 * add_wall_demo walks that list: each entry starts from the fields of an ordinary member post,
 * gets its author's name and photo from the demo people, and may then overwrite fields with its
 * own extras. A post is written before its comments, and their times are counted back from
 * seed.now(). A post that is already present is skipped together with its comments, so seeding
 * again leaves it as it stands.
 */
#include "domains/wall/wall_demo.h"

#include "store/map_fields.h"

#include <string>
#include <vector>

namespace quorvel::domains {

namespace {

using store::Map;
// Durations are in seconds, the unit in which seed.now() is shifted below.
constexpr std::int64_t kMinute = 60;
constexpr std::int64_t kHour = 60 * kMinute;

// One emoji and the members who chose it. The stored count is the length of this list and
// duplicates are not removed, so a uid belongs here once per emoji.
struct DemoReaction {
  const char* emoji;
  std::vector<const char*> uids;
};

// One line of a post's thread. The order in the list decides the comment's id, and the author must
// be a roster uid, or the name falls back to "Anonyme".
struct DemoComment {
  const char* author;
  // Keep this below the post's hours_ago times 60, or the comment would be dated after the moment
  // of seeding.
  std::int64_t minutes_after;  // after the post
  const char* content;
};

// One sample post before it becomes a document. Without an author, the document gets no authorUid,
// and authorName and authorPhotoURL exist only if `extra` brings them.
struct DemoPost {
  const char* id;
  const char* author;  // a roster uid; nullptr for the backend's posts
  std::int64_t hours_ago;
  const char* content;
  std::vector<DemoReaction> reactions;
  std::vector<DemoComment> comments;
  // Also carries the picture fields of a member's post, as in demo-post-10. These entries are
  // applied last and replace a default of the same key.
  Map extra;  // the type and fields of a backend post
};

// The ids demo-post-1 and demo-post-2 are the ones the demo notifications point at.
std::vector<DemoPost> demo_posts() {
  // Entries run from the oldest to the newest, with ids counting down to demo-post-1. Where an
  // entry has both a content of its own and one in `extra`, the one in `extra` is stored:
  // demo-post-6 ends up with the sentence about the quiz, not with "Quelle finale !".
  return {
      {"demo-post-12",
       nullptr,
       190,
       "",
       {{"🏆", {"demo-manager", "demo-lucas-simon", "demo-emma-laurent"}}},
       {},
       {{"type", "pronostic_cycle_winner"},
        {"leagueName", "Ligue des bureaux"},
        {"authorName", "Louis Lefebvre"},
        {"authorPhotoURL", "/demo/wall/ligue-logo.svg"},
        {"rank", 1},
        {"cycleMode", "monthly"},
        {"amountWon", 50}}},
      {"demo-post-11",
       nullptr,
       170,
       "",
       {{"👏", {"demo-membre", "demo-admin"}}},
       {{"demo-samuel-blanc", 30, "Revanche la saison prochaine 😤"}},
       {{"type", "season_end"},
        {"gameName", "Blind test du vendredi"},
        {"topWinner", Map{{"name", "Inès Michel"}, {"score", 1840}}},
        {"topTeam", Map{{"name", "Produit"}, {"score", 5210}}}}},
      {"demo-post-10",
       "demo-manon-durand",
       160,
       "La vue depuis la terrasse ce matin ☀️",
       {{"😍", {"demo-thomas-petit", "demo-hugo-leroy", "demo-membre"}}},
       {},
       {{"imageURL", "/demo/wall/terrasse.svg"}, {"imageWidth", 480}, {"imageHeight", 270}}},
      {"demo-post-9",
       "demo-hugo-leroy",
       150,
       "Quelqu'un a vu mon mug licorne ? 🦄 Il a disparu de la cuisine du 3e",
       {{"😂", {"demo-chloe-moreau", "demo-thomas-petit", "demo-eva-guerin"}},
        {"🕵️", {"demo-samuel-blanc"}}},
       {{"demo-chloe-moreau", 12, "Regarde du côté de la salle Everest 👀"},
        {"demo-hugo-leroy", 40, "Retrouvé ! Merci @Chloé_Moreau 🙏"}},
       {}},
      {"demo-post-8",
       nullptr,
       126,
       "",
       {{"👏", {"demo-membre", "demo-manager", "demo-lou-henry", "demo-noah-muller"}}},
       {},
       {{"type", "event_summary"},
        {"authorName", "Quorvel"},
        {"eventName", "Atelier cuisine italienne"},
        {"participantCount", 14},
        {"averageRating", 4.6},
        {"amountWon", 10},
        {"content", "Merci à tous pour cet atelier plein de bonne humeur !"}}},
      {"demo-post-7",
       "demo-sophie-thomas",
       100,
       "Signature du contrat Lumière ce matin 🎉 Merci @service_Ventes_France pour le sprint final "
       "!",
       {{"🎉",
         {"demo-louise-roux", "demo-jules-vincent", "demo-alice-fournier", "demo-nina-perrin",
          "demo-admin"}},
        {"🚀", {"demo-raphael-morel", "demo-manager"}}},
       {{"demo-admin", 25, "Superbe travail, bravo à toute l'équipe 👏"},
        {"demo-louise-roux", 50, "Merci Sophie, on a tout donné 💪"}},
       {}},
      {"demo-post-6",
       nullptr,
       76,
       "Quelle finale !",
       {{"🔥", {"demo-samuel-blanc", "demo-membre"}}},
       {},
       {{"type", "quiz_win"},
        {"authorName", "Eva Guérin"},
        {"authorPhotoURL", "/demo/avatars/demo-eva-guerin.svg"},
        {"gameName", "Quiz culture générale"},
        {"amountWon", 45},
        {"content", "Eva Guérin remporte le quiz !"}}},
      {"demo-post-5",
       "demo-lou-henry",
       52,
       "Nouvelle version de la roadmap produit en ligne 📍 Vos retours sont les bienvenus "
       "https://www.youtube.com/watch?v=dQw4w9WgXcQ",
       {{"👍", {"demo-ines-michel", "demo-gabriel-garcia", "demo-jade-david"}}},
       {{"demo-ines-michel", 30, "Top, je regarde ça demain matin"}},
       {}},
      {"demo-post-4",
       nullptr,
       30,
       "",
       {{"⚔️", {"demo-thomas-petit"}}, {"😮", {"demo-manon-durand", "demo-membre"}}},
       {},
       {{"type", "challenge_win"},
        {"authorName", "Samuel Blanc"},
        {"authorPhotoURL", "/demo/avatars/demo-samuel-blanc.svg"},
        {"opponentName", "Thomas Petit"},
        {"winnerScore", 8},
        {"loserScore", 6},
        {"amountWon", 10},
        {"content", "Samuel Blanc gagne le défi culture tech !"}}},
      {"demo-post-3",
       "demo-mila-garnier",
       20,
       "Les croissants sont en salle de pause pour fêter la clôture trimestrielle 🥐☕",
       {{"🥐",
         {"demo-leo-faure", "demo-ethan-legrand", "demo-claire-richard", "demo-membre",
          "demo-manager", "demo-lucas-simon"}},
        {"❤️", {"demo-leo-faure", "demo-nicolas-robert"}}},
       {{"demo-leo-faure", 5, "Les meilleurs du quartier 😍"},
        {"demo-lucas-simon", 9, "J'arrive !"},
        {"demo-claire-richard", 15, "Il en reste au chocolat ?"},
        {"demo-mila-garnier", 20, "Plus que deux, dépêche-toi @Claire_Richard 😄"}},
       {}},
      {"demo-post-2",
       "demo-eva-guerin",
       6,
       "Démo de l'appli mobile vendredi à 11h en salle Everest 📱",
       {{"🙌", {"demo-membre", "demo-samuel-blanc"}}},
       {{"demo-samuel-blanc", 20, "J'y serai !"},
        {"demo-eva-guerin", 34,
         "@Léa_Dubois @Julien_Bernard @Camille_Martin vous passez nous voir ?"}},
       {}},
      {"demo-post-1",
       "demo-nicolas-robert",
       2,
       "Bravo @Léa_Dubois, @Julien_Bernard et @Camille_Martin pour la mise en production 🎉",
       {{"🎉", {"demo-manager", "demo-membre", "demo-eva-guerin", "demo-noah-muller"}},
        {"💪", {"demo-admin"}}},
       {},
       {}},
  };
}

// Linear search of the roster, giving null for an unknown uid. The uid is a plain pointer, so one
// side becomes a std::string to compare the characters and not the addresses.
const demo::DemoPerson* person(const char* uid) {
  for (const auto& p : demo::demo_people()) {
    if (std::string(p.uid) == uid) return &p;
  }
  return nullptr;
}

// Gives a null value both when the uid has no look and when its look has no photo, so
// authorPhotoURL is still written, as null.
store::Value photo_of(const char* uid) {
  for (const auto& look : demo::demo_looks()) {
    if (std::string(look.uid) == uid && look.photo_url != nullptr) return look.photo_url;
  }
  return nullptr;
}

// An unknown uid does not fail the seeding; it shows up as "Anonyme", the same fallback that the
// wall's rules use for a post's author.
std::string name_of(const char* uid) {
  const auto* p = person(uid);
  return p == nullptr ? "Anonyme" : std::string(p->first_name) + " " + p->last_name;
}

// Builds the two maps of a post in one pass: the returned one lists the uids by emoji, and
// `counts` receives their number. For demo-post-1, 🎉 gets a list of four uids and the count 4, 💪 a
// list of one and the count 1. An emoji repeated within one post would keep only its last entry.
Map reactions_of(const std::vector<DemoReaction>& reactions, Map& counts) {
  Map lists;
  for (const auto& reaction : reactions) {
    store::Array uids;
    for (const char* uid : reaction.uids) uids.emplace_back(uid);
    // The size is taken before the list is moved away on the next line.
    counts[reaction.emoji] = static_cast<std::int64_t>(uids.size());
    lists[reaction.emoji] = std::move(uids);
  }
  return lists;
}

}  // namespace

// The first call that fails ends the seeding with its status, and what was written before it
// stays.
Status add_wall_demo(demo::DemoSeed& seed) {
  const std::string posts = std::string(demo::kDemoOrgPath) + "/wallPosts/";
  for (const auto& post : demo_posts()) {
    // For demo-post-11, 170 hours ago gives now - 612000 seconds, and its comment 30 minutes later
    // gets now - 610200.
    const std::int64_t created = seed.now() - (post.hours_ago * kHour);
    Map counts;
    // Defaults of a member's post. Building this map also fills `counts` through reactions_of,
    // which is why reactionCounts can only be added afterwards.
    Map data{{"id", post.id},
             {"orgId", demo::kDemoOrgId},
             {"type", "user_post"},
             {"content", post.content},
             {"imageURL", nullptr},
             {"imagePath", nullptr},
             {"reactions", reactions_of(post.reactions, counts)},
             {"createdAt", store::time_value(created)},
             {"updatedAt", store::time_value(created)},
             {"commentCount", static_cast<std::int64_t>(post.comments.size())}};
    data["reactionCounts"] = std::move(counts);
    if (post.author != nullptr) {
      data["authorUid"] = post.author;
      data["authorName"] = name_of(post.author);
      data["authorPhotoURL"] = photo_of(post.author);
    }
    // Must come after the defaults and the author's fields, since it overwrites them: this is how
    // "user_post" becomes "season_end" or a null imageURL becomes a picture.
    for (const auto& [key, value] : post.extra) data[key] = value;
    const std::string path = posts + post.id;
    // Tested before anything of this post is written, so a post that members have since edited or
    // reacted to keeps its state, and its comments are not added again.
    ASSIGN_OR_RETURN(const bool found, seed.exists(path));
    if (found) continue;
    RETURN_IF_ERROR(seed.create_missing(path, std::move(data)));
    int index = 0;
    for (const auto& comment : post.comments) {
      // Ids count from 1 within the post, as in demo-post-9-c1 and demo-post-9-c2. They are the
      // same on each run, so reordering a thread gives its comments other ids.
      const std::string id = std::string(post.id) + "-c" + std::to_string(++index);
      const std::int64_t at = created + (comment.minutes_after * kMinute);
      std::string comment_path = path;
      comment_path.append("/comments/").append(id);
      RETURN_IF_ERROR(
          seed.create_missing(comment_path, {{"id", id},
                                             {"orgId", demo::kDemoOrgId},
                                             {"parentType", "post"},
                                             {"parentId", post.id},
                                             {"authorUid", comment.author},
                                             {"authorName", name_of(comment.author)},
                                             {"authorPhotoURL", photo_of(comment.author)},
                                             {"content", comment.content},
                                             {"reactions", Map{}},
                                             {"reactionCounts", Map{}},
                                             {"createdAt", store::time_value(at)}}));
    }
  }
  return Status::Ok();
}

}  // namespace quorvel::domains
