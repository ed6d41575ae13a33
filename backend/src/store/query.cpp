/*
 * Decodes queries from JSON and evaluates them on single documents in memory. Decoding stops at
 * the first error, and evaluation relies on what it checked: the value of an `in` filter is an
 * array, and a cursor has no more values than the order has fields. Comparison by query, cursors
 * and the canonical text all go through effective_order(), which ends in the document id, so that
 * they agree on one total order.
 */
#include "store/query.h"
#include "store/value_codec.h"

#include <nlohmann/json.hpp>

namespace quorvel::store {

namespace {

const FieldPath kNameField{"__name__"};

// The value of a field for ordering; nullptr means missing (sorts before everything).
std::optional<Value> field_value(const DocumentView& document, const FieldPath& field) {
  if (is_document_id_field(field)) return Value(std::string(document.id));
  if (const Value* v = lookup(*document.data, field)) return *v;
  return std::nullopt;
}

// Two missing values are equal, which leaves the decision to the next field of the order.
int compare_optional(const std::optional<Value>& a, const std::optional<Value>& b) {
  if (!a && !b) return 0;
  if (!a) return -1;
  if (!b) return 1;
  return compare(*a, *b);
}

// The three required keys plus a size of exactly 3 mean that an extra key is refused, not ignored.
Result<Filter> decode_filter(const nlohmann::json& json) {
  if (!json.is_object() || !json.contains("field") || !json.contains("op") ||
      !json.contains("value") || json.size() != 3 || !json["op"].is_string()) {
    return invalid_argument("Filtre : {field, op, value} attendu.");
  }
  Filter filter;
  auto field = decode_field_path(json["field"]);
  if (!field.ok()) return field.status();
  filter.field = std::move(*field);
  auto value = decode_value(json["value"]);
  if (!value.ok()) return value.status();
  filter.value = std::move(*value);
  const auto& op = json["op"].get_ref<const std::string&>();
  if (op == "==") {
    filter.op = Filter::Op::kEqual;
  } else if (op == "in") {
    filter.op = Filter::Op::kIn;
    if (!filter.value.is_array() || filter.value.as_array().empty()) {
      return invalid_argument("Filtre in : tableau non vide attendu.");
    }
    if (filter.value.as_array().size() > kMaxInValues) {
      return invalid_argument("Filtre in : 10 valeurs au plus.");
    }
  } else if (op == "array-contains") {
    filter.op = Filter::Op::kArrayContains;
  } else {
    return invalid_argument("Opérateur de filtre inconnu : " + op);
  }
  // Ids are text, so array-contains could never match one, and each id compared must be a valid
  // path segment. For `in`, one bad id refuses the whole filter.
  if (is_document_id_field(filter.field)) {
    const auto check = [](const Value& v) {
      return v.is_string() && check_segment(v.as_string()).ok();
    };
    bool ok = filter.op != Filter::Op::kArrayContains;
    if (filter.op == Filter::Op::kEqual) ok = ok && check(filter.value);
    if (filter.op == Filter::Op::kIn) {
      for (const auto& v : filter.value.as_array()) ok = ok && check(v);
    }
    if (!ok) return invalid_argument("Filtre sur l'identifiant : identifiant(s) texte attendu(s).");
  }
  return filter;
}

}  // namespace

// Fields after the document id are dropped: ids are unique in a collection, so no tie is left for
// them to settle. Without an id in the order, one is added in the direction of the last field: `a
// desc` becomes `a desc, id desc`, and an empty order becomes `id asc`.
std::vector<OrderBy> Query::effective_order() const {
  std::vector<OrderBy> order;
  bool has_name = false;
  for (const auto& o : order_by) {
    order.push_back(o);
    has_name = has_name || is_document_id_field(o.field);
    if (has_name) break;
  }
  if (!has_name) order.push_back({kNameField, !order_by.empty() && order_by.back().descending});
  return order;
}

// Uses the effective order, so a query that spells out the final id and one that leaves it out
// give the same text. Filters are written in their given order: the same filters listed
// differently give another text.
std::string Query::canonical() const {
  std::string text = collection.text;
  text += "|w";
  for (const auto& f : filters) {
    text += '|';
    for (const auto& s : f.field) {
      encode_string(s, text);
      text += '.';
    }
    text += std::to_string(static_cast<int>(f.op));
    encode_value(f.value, text);
  }
  text += "|o";
  for (const auto& o : effective_order()) {
    text += '|';
    for (const auto& s : o.field) {
      encode_string(s, text);
      text += '.';
    }
    text += o.descending ? 'd' : 'a';
  }
  // A limit of 5 gives `|l5` and no limit gives `|l-`, which no number can produce.
  text += "|l" + (limit ? std::to_string(*limit) : std::string("-"));
  if (start_after) {
    text += "|c";
    encode_value(Value(*start_after), text);
  }
  return text;
}

// Only the collection path is checked; the filters are taken as given, without the limits that
// decode_query() applies.
Result<Query> collection_query(std::string_view collection, std::vector<Filter> filters) {
  Query query;
  ASSIGN_OR_RETURN(query.collection, parse_collection_path(collection));
  query.filters = std::move(filters);
  return query;
}

Result<Query> decode_query(const nlohmann::json& json) {
  if (!json.is_object()) return invalid_argument("Requête : objet attendu.");
  // Unknown keys are refused so that a misspelt one, such as `order`, gives an error instead of a
  // query that silently ignores it.
  for (const auto& [key, unused] : json.items()) {
    if (key != "collection" && key != "where" && key != "orderBy" && key != "limit" &&
        key != "startAfter") {
      return invalid_argument("Requête : clé inconnue " + key);
    }
  }
  Query query;
  if (!json.contains("collection") || !json["collection"].is_string()) {
    return invalid_argument("Requête : collection attendue.");
  }
  auto collection = parse_collection_path(json["collection"].get<std::string>());
  if (!collection.ok()) return collection.status();
  query.collection = std::move(*collection);

  if (json.contains("where")) {
    const auto& where = json["where"];
    if (!where.is_array()) return invalid_argument("Requête : where est un tableau.");
    if (where.size() > kMaxFilters) return invalid_argument("Requête : 10 filtres au plus.");
    int array_contains = 0;
    for (const auto& entry : where) {
      auto filter = decode_filter(entry);
      if (!filter.ok()) return filter.status();
      array_contains += filter->op == Filter::Op::kArrayContains ? 1 : 0;
      query.filters.push_back(std::move(*filter));
    }
    if (array_contains > 1) return invalid_argument("Requête : un seul filtre array-contains.");
  }
  if (json.contains("orderBy")) {
    const auto& order = json["orderBy"];
    if (!order.is_array()) return invalid_argument("Requête : orderBy est un tableau.");
    if (order.size() > kMaxOrderBy) return invalid_argument("Requête : 8 tris au plus.");
    for (const auto& entry : order) {
      if (!entry.is_object() || !entry.contains("field")) {
        return invalid_argument("Tri : {field, direction} attendu.");
      }
      OrderBy o;
      auto field = decode_field_path(entry["field"]);
      if (!field.ok()) return field.status();
      o.field = std::move(*field);
      // Goes through all the keys, so that one other than `field` and `direction` is refused.
      for (const auto& [key, value] : entry.items()) {
        if (key == "field") continue;
        if (key != "direction" || !value.is_string() || (value != "asc" && value != "desc")) {
          return invalid_argument("Tri : direction asc ou desc.");
        }
        o.descending = value == "desc";
      }
      query.order_by.push_back(std::move(o));
    }
  }
  if (json.contains("limit")) {
    const auto& limit = json["limit"];
    // The range is checked on the signed value: -1 converted straight to an unsigned size would
    // become a huge limit. A number written as 5.0 is not an integer here and is refused.
    if (!limit.is_number_integer() || limit.get<std::int64_t>() < 1 ||
        limit.get<std::int64_t>() > static_cast<std::int64_t>(kMaxLimit)) {
      return invalid_argument("Requête : limit est un entier de 1 à 10000.");
    }
    query.limit = limit.get<std::size_t>();
  }
  // Must follow orderBy, since the cursor's length is measured against the effective order.
  // Ordering by `a` alone allows two values: one for `a` and one for the id.
  if (json.contains("startAfter")) {
    auto cursor = decode_value(json["startAfter"]);
    if (!cursor.ok()) return cursor.status();
    if (!cursor->is_array() || cursor->as_array().empty()) {
      return invalid_argument("Requête : startAfter est un tableau de valeurs non vide.");
    }
    if (cursor->as_array().size() > query.effective_order().size()) {
      return invalid_argument("Requête : startAfter a plus de valeurs que de tris.");
    }
    query.start_after = std::move(cursor->as_array());
  }
  return query;
}

// All filters must hold, and a query without filters matches every document. A document that lacks
// a filter's field fails it, whatever the operator and value.
bool matches(const Query& query, const DocumentView& document) {
  for (const auto& filter : query.filters) {
    const auto value = field_value(document, filter.field);
    if (!value) return false;
    switch (filter.op) {
      case Filter::Op::kEqual:
        if (!equals(*value, filter.value)) return false;
        break;
      case Filter::Op::kIn: {
        bool any = false;
        for (const auto& candidate : filter.value.as_array())
          any = any || equals(*value, candidate);
        if (!any) return false;
        break;
      }
      case Filter::Op::kArrayContains: {
        // The roles are the reverse of `in`: here the document holds the array and the filter the
        // single value, so a field that is not an array cannot match.
        if (!value->is_array()) return false;
        bool any = false;
        for (const auto& element : value->as_array()) any = any || equals(element, filter.value);
        if (!any) return false;
        break;
      }
    }
  }
  return true;
}

// Builds the effective order at each call; to compare many documents, compute it once and use the
// overload below.
int compare_in_order(const Query& query, const DocumentView& a, const DocumentView& b) {
  return compare_in_order(query.effective_order(), a, b);
}

// Negative when `a` comes first, positive when `b` does. A descending field flips the sign, for
// missing values too: they come first ascending and last descending. Zero means a tie on all of
// `orders`, which an order ending in the id leaves only for equal ids.
int compare_in_order(const std::vector<OrderBy>& orders, const DocumentView& a,
                     const DocumentView& b) {
  for (const auto& order : orders) {
    int c = compare_optional(field_value(a, order.field), field_value(b, order.field));
    if (order.descending) c = -c;
    if (c != 0) return c;
  }
  return 0;
}

// True when the document comes strictly after the cursor. Ordered by `a` ascending, the cursor [5]
// leaves out every document whose `a` is 5 and lets 6 through; the cursor [5, "m"] lets through a
// document with `a` 5 and id "n". The cursor must not be longer than the effective order, which is
// indexed by its positions.
bool after_cursor(const Query& query, const DocumentView& document) {
  if (!query.start_after) return true;
  const auto order = query.effective_order();
  const auto& cursor = *query.start_after;
  for (std::size_t i = 0; i < cursor.size(); ++i) {
    // A cursor value is never missing, but the document's may be: it then counts as before the
    // cursor when ascending and after it when descending.
    int c = compare_optional(field_value(document, order[i].field), cursor[i]);
    if (order[i].descending) c = -c;
    if (c != 0) return c > 0;
  }
  // Equal on every cursor field: a prefix cursor skips all such documents.
  return false;
}

}  // namespace quorvel::store
