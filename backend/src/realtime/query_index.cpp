#include "realtime/query_index.h"

namespace quorvel::realtime {

std::optional<std::pair<store::FieldPath, std::string>> indexed_equality(
    const store::Query& query) {
  for (const auto& filter : query.filters) {
    if (filter.op == store::Filter::Op::kEqual && filter.value.is_string() &&
        !store::is_document_id_field(filter.field)) {
      return std::pair{filter.field, filter.value.as_string()};
    }
  }
  return std::nullopt;
}

std::string equality_key(const std::string& collection, const store::FieldPath& field,
                         const std::string& value) {
  // Separators that names hardly ever hold. Two tuples sharing a key would only make a change
  // visit a query it does not concern, which then finds nothing to apply: never a missed one.
  std::string key = collection;
  for (const auto& segment : field) {
    key += '\x1f';
    key += segment;
  }
  key += '\x1e';
  key += value;
  return key;
}

std::vector<std::string> text_values(const store::Change& change, const store::FieldPath& field) {
  std::vector<std::string> values;
  for (const auto* document : {&change.before, &change.after}) {
    if (!document->exists || document->data == nullptr) continue;
    const store::Value* value = store::lookup(*document->data, field);
    if (value == nullptr || !value->is_string()) continue;
    if (values.empty() || values.front() != value->as_string())
      values.push_back(value->as_string());
  }
  return values;
}

}  // namespace quorvel::realtime
