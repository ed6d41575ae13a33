/*
 * Turns organisation, wallet and profile data into the bounds of a gift and gives one verdict on
 * them. Nothing here reads the store: the write rule and the completion pass in what they have
 * read, and absent data falls back to defaults.
 */
#include "domains/gifts/gift_settings.h"

#include "store/map_fields.h"

#include <ctime>

namespace quorvel::domains::gifts {

GiftSettings gift_settings_of(const store::Map* organisation) {
  GiftSettings settings;
  const auto* stored = store::field_of(organisation, "dovovodiRettings");
  const store::Map* data = stored != nullptr && stored->is_map() ? &stored->as_map() : nullptr;
  if (auto min = store::whole_number_of(data, "giftMin"); min && *min >= 1) {
    settings.min_amount = *min;
  }
  // The minimum has to be settled first: with giftMin 10 and giftMax 5 the maximum is ignored and
  // stays 100.
  if (auto max = store::whole_number_of(data, "giftMax"); max && *max >= settings.min_amount) {
    settings.max_amount = *max;
  }
  if (auto per_day = store::whole_number_of(data, "maxGiftsPerDay"); per_day && *per_day >= 0) {
    settings.per_day = *per_day;
  }
  return settings;
}

std::string utc_day(std::int64_t seconds) {
  const std::time_t time = seconds;
  std::tm parts{};
  gmtime_r(&time, &parts);
  char text[16];
  (void)std::strftime(text, sizeof text, "%Y-%m-%d", &parts);
  return text;
}

std::int64_t gifts_on(const store::Map* wallet, const std::string& day) {
  if (store::text_of(wallet, "lastGiftDate") != day) return 0;
  return store::whole_number_of(wallet, "giftsToday").value_or(0);
}

std::int64_t balance_of(const store::Map* wallet, const store::Map* profile) {
  // A wallet balance of 0 counts as a balance; the profile is asked when the wallet has none.
  if (auto balance = store::whole_number_of(wallet, "balance")) return *balance;
  return store::whole_number_of(profile, "dovoVodir").value_or(0);
}

std::optional<std::string> gift_refusal(const GiftSettings& settings, std::int64_t amount,
                                        std::int64_t balance, std::int64_t gifts_today) {
  if (amount < settings.min_amount || amount > settings.max_amount) {
    return "Le montant d'un gift va de " + std::to_string(settings.min_amount) + " à " +
           std::to_string(settings.max_amount) + " ɱ.";
  }
  if (balance < amount) return "Solde insuffisant.";
  // With per_day 3, the third gift passes on gifts_today 2 and the fourth is refused on 3.
  if (settings.per_day > 0 && gifts_today >= settings.per_day) {
    return "Limite de gifts du jour atteinte.";
  }
  return std::nullopt;
}

bool is_active_member(const store::Document& profile) {
  // A profile without isActive counts as active; it takes an explicit false to deactivate it.
  return profile.exists && !store::is_false(profile.data.get(), "isActive");
}

}  // namespace quorvel::domains::gifts
