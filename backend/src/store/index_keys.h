// The keys of the fields that `==` and `in` filters use, kept in a side table that a btree indexes
// by (collection, field, key). A key stands for every value a filter finds equal to it (1 and 1.0
// share one), so the rows found through it are a superset of the matches, checked afterwards.
#pragma once

#include "store/query.h"
#include "store/value.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quorvel::store {

// The key of a string, boolean or number; nothing for the values the side table leaves out.
std::optional<std::string> index_key(const Value& value);

// The keys an `==` or `in` filter looks up, when every value it names has one.
std::optional<std::vector<std::string>> filter_keys(const Filter& filter);

// (field, key) of each of `fields` that `data` holds with a keyed value, in the order of `fields`.
using FieldKeys = std::vector<std::pair<std::string, std::string>>;
FieldKeys index_keys(const Map* data, const std::vector<std::string>& fields);

// The field whose timestamps the engines keep in order (indexed with the collection): `createdAt`,
// the commit time every list of the client is ordered by. A query ordered first by it, with a
// limit, reads the collection newest (or oldest) first instead of all of it.
inline constexpr std::string_view kTimeOrderedField = "createdAt";
// The microseconds of `data`'s top-level createdAt when it is a timestamp.
std::optional<std::int64_t> time_order_key(const Map* data);

}  // namespace quorvel::store
