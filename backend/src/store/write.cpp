/*
 * Decodes a write request into a Write and computes the document it leaves behind. Decoding has
 * two stages: the head settles operation, path and precondition, then the second stage reads the
 * values from the same JSON and applies the limits on fields, text size and overlapping paths.
 * Applying is separate: check_precondition judges the stored document's state, and apply_write
 * builds a new map without touching the current one. Transforms travel as placeholders among the
 * values until then and are resolved with one commit time. The builder functions make writes in
 * code without the decoding checks.
 */
#include "store/write.h"

#include "store/value_codec.h"
#include "store/value_set.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <limits>

namespace quorvel::store {

namespace {

// Refuses a key outside the list, so a misspelled option fails instead of being ignored. Missing
// keys go unnoticed here; callers test for those themselves.
Status check_keys(const nlohmann::json& json, std::initializer_list<std::string_view> allowed) {
  for (const auto& [key, value] : json.items()) {
    bool known = false;
    for (const auto name : allowed) known |= key == name;
    if (!known) return invalid_argument("Clé inconnue : " + key);
  }
  return Status::Ok();
}

Result<Precondition> decode_precondition(const nlohmann::json& json) {
  Precondition precondition;
  // Exactly one key is accepted, so the two conditions cannot be combined.
  if (!json.is_object() || json.size() != 1) {
    return invalid_argument("Précondition : {exists} ou {updateTime} attendu.");
  }
  if (json.contains("exists")) {
    if (!json["exists"].is_boolean())
      return invalid_argument("Précondition exists : booléen attendu.");
    precondition.kind =
        json["exists"].get<bool>() ? Precondition::Kind::kExists : Precondition::Kind::kNotExists;
    return precondition;
  }
  if (json.contains("updateTime")) {
    // The default options refuse transforms, so `$serverTimestamp` cannot stand in for a fixed
    // time.
    auto value = decode_value(json["updateTime"]);
    if (!value.ok()) return value.status();
    if (!value->is_timestamp())
      return invalid_argument("Précondition updateTime : horodatage attendu.");
    precondition.kind = Precondition::Kind::kUpdateTime;
    precondition.update_time = value->as_timestamp();
    return precondition;
  }
  return invalid_argument("Précondition : {exists} ou {updateTime} attendu.");
}

// A field path an update writes at: its segments are field names like any map key.
Result<FieldPath> decode_written_field_path(const nlohmann::json& json) {
  auto field = decode_field_path(json);
  if (!field.ok()) return field;
  for (const auto& segment : *field) {
    if (Status status = check_field_name(segment); !status.ok()) {
      // Names the whole path, since the refused segment alone would not tell which field of the
      // update is meant.
      status.details()["field"] = to_text(*field);
      return status;
    }
  }
  return field;
}

Status too_many_fields() {
  return invalid_argument("Trop de champs dans une écriture (" +
                          std::to_string(kMaxFieldsPerWrite) + " au plus).");
}

// The leaves a merge writes (see collect_leaves), counted up to `stop`.
std::size_t count_leaves(const Map& map, std::size_t stop) {
  std::size_t count = 0;
  for (const auto& [key, value] : map) {
    // The nested call gets only the room that is left. The break below keeps count under `stop`,
    // so the unsigned difference stays at 1 or more. Counting up to the limit plus one is enough
    // for the caller to tell "over" from "exactly at" the limit.
    count +=
        value.is_map() && !value.as_map().empty() ? count_leaves(value.as_map(), stop - count) : 1;
    if (count >= stop) break;
  }
  return count;
}

// Bytes of the string values a write stores as they are (transforms aside): every one of them
// ends up in the document, so a write whose strings alone exceed the document limit is refused
// with the request's shape, before the access rules and before any work of the writer.
std::size_t stored_text_bytes(const Value& value) {
  // Keys, numbers and other values count for nothing, so the result is a lower bound: staying
  // under the limit here does not prove that the document fits.
  if (value.is_string()) return value.as_string().size();
  std::size_t bytes = 0;
  if (value.is_array()) {
    for (const auto& element : value.as_array()) bytes += stored_text_bytes(element);
  } else if (value.is_map()) {
    for (const auto& [key, element] : value.as_map()) bytes += stored_text_bytes(element);
  }
  return bytes;
}

Status too_large() { return invalid_argument("Document trop volumineux (1 Mio au plus)."); }

// No two field paths of an update may name the same field, or a field and one inside it. Sorted,
// the paths that extend a path follow it directly, so comparing neighbours finds every overlap.
Status check_no_overlap(const std::vector<std::pair<FieldPath, Value>>& fields) {
  // Pointers are sorted instead of the fields, which keep the order in which they will be applied.
  std::vector<const FieldPath*> paths;
  paths.reserve(fields.size());
  for (const auto& [path, value] : fields) paths.push_back(&path);
  std::sort(paths.begin(), paths.end(),
            [](const FieldPath* a, const FieldPath* b) { return *a < *b; });
  for (std::size_t i = 1; i < paths.size(); ++i) {
    // For `a`, `a.b` and `a.c`, the pair `a` and `a.c` is not compared, but `a` and `a.b` are
    // neighbours and already refuse the update.
    if (is_prefix(*paths[i - 1], *paths[i])) {
      return invalid_argument("Écriture update : champs en conflit (" + to_text(*paths[i - 1]) +
                              ", " + to_text(*paths[i]) + ").");
    }
  }
  return Status::Ok();
}

std::int64_t saturating_add(std::int64_t a, std::int64_t b) {
  std::int64_t sum = 0;
  // Plain signed overflow would be undefined. A sum can overflow only when both operands have the
  // same sign, so the sign of b tells which end to clamp to: the maximum plus 1 stays the maximum.
  if (__builtin_add_overflow(a, b, &sum)) {
    return b > 0 ? std::numeric_limits<std::int64_t>::max()
                 : std::numeric_limits<std::int64_t>::min();
  }
  return sum;
}

void apply_transform(Map& data, const FieldPath& path, const Transform& transform,
                     Timestamp commit_time) {
  // Points into `data`, so it must not be read once set_field or delete_field has run; the cases
  // below finish with it before that call.
  const Value* current = lookup(data, path);
  switch (transform.kind) {
    case Transform::Kind::kServerTimestamp:
      set_field(data, path, Value(commit_time));
      return;
    case Transform::Kind::kDeleteField:
      delete_field(data, path);
      return;
    case Transform::Kind::kIncrement: {
      const Value& by = *transform.operand;
      // A field that is missing or not a number takes the operand itself: incrementing "abc" by 5
      // gives 5.
      if (current == nullptr || !current->is_number()) {
        set_field(data, path, by);
      } else if (current->is_integer() && by.is_integer()) {
        // Two integers give an integer, clamped at the ends of its range. With a double on either
        // side the sum is a double: 2 plus 0.5 gives 2.5.
        set_field(data, path, Value(saturating_add(current->as_integer(), by.as_integer())));
      } else {
        set_field(data, path, Value(current->as_double() + by.as_double()));
      }
      return;
    }
    case Transform::Kind::kArrayUnion: {
      const Array& added = transform.operand->as_array();
      Array result = current != nullptr && current->is_array() ? current->as_array() : Array{};
      result.reserve(result.size() + added.size());  // the set points into it
      ValueSet present(result.size() + added.size());
      for (const auto& existing : result) present.insert(&existing);
      for (const auto& element : added) {
        // Each added element is recorded as it is met, which also drops repeats within the
        // operand: [1,2] with [2.0,3,3] gives [1,2,3]. Duplicates already in the field stay.
        // Without the reserve above, push_back could move the elements that the set points at.
        if (present.insert(&element).second) result.push_back(element);
      }
      set_field(data, path, Value(std::move(result)));
      return;
    }
    case Transform::Kind::kArrayRemove: {
      const Array& removed = transform.operand->as_array();
      ValueSet gone(removed.size());
      for (const auto& element : removed) gone.insert(&element);
      Array result;
      // A field that is missing or not an array ends up as an empty array. Otherwise all equal
      // copies go and the order is kept: [1,2,1] without [1.0] gives [2].
      if (current != nullptr && current->is_array()) {
        for (const auto& existing : current->as_array()) {
          if (!gone.contains(&existing)) result.push_back(existing);
        }
      }
      set_field(data, path, Value(std::move(result)));
      return;
    }
  }
}

bool contains_transform(const Value& value) {
  if (value.is_transform()) return true;
  if (!value.is_map()) return false;
  for (const auto& [key, child] : value.as_map()) {
    if (contains_transform(child)) return true;
  }
  return false;
}

// A copy of a map without its transforms; the transforms are collected with their paths.
Map strip_transforms(const Map& map, FieldPath& prefix,
                     std::vector<std::pair<FieldPath, const Transform*>>& found) {
  Map result;
  for (const auto& [key, value] : map) {
    // The prefix is one scratch path shared by the whole recursion; the pop at the end of each
    // round hands it back as it came.
    prefix.push_back(key);
    if (value.is_transform()) {
      // The path is copied but the transform is only pointed at, so the source map must outlive
      // `found`.
      found.emplace_back(prefix, &value.as_transform());
    } else if (value.is_map() && contains_transform(value)) {
      // The map is kept even when it held nothing but transforms: an increment at `a.n` leaves `a`
      // as an empty map and `a.n` in the list.
      result.emplace(key, Value(strip_transforms(value.as_map(), prefix, found)));
    } else {
      result.emplace(key, value);
    }
    prefix.pop_back();
  }
  return result;
}

// Writes one entry: a transform, a map that may hold transforms, or a plain value.
void apply_entry(Map& data, const FieldPath& path, const Value& value, Timestamp commit_time) {
  if (value.is_transform()) {
    apply_transform(data, path, value.as_transform(), commit_time);
    return;
  }
  if (value.is_map() && contains_transform(value)) {
    // Starting from the entry's own path makes the collected paths count from the document's root.
    FieldPath prefix = path;
    std::vector<std::pair<FieldPath, const Transform*>> found;
    // The stripped map replaces the old value before the transforms run. Updating `a` to a map
    // that increments `n` by 1 therefore gives 1 even if `a.n` was 5, while an update of the path
    // `a.n` gives 6.
    set_field(data, path, Value(strip_transforms(value.as_map(), prefix, found)));
    for (const auto& [field, transform] : found)
      apply_transform(data, field, *transform, commit_time);
    return;
  }
  set_field(data, path, value);
}

// Leaves of merge data: maps are descended into, other values and empty maps are leaves.
void collect_leaves(const Map& map, FieldPath& prefix,
                    std::vector<std::pair<FieldPath, const Value*>>& leaves) {
  for (const auto& [key, value] : map) {
    prefix.push_back(key);
    // The same test as in count_leaves; if the two differed, the limit would count something other
    // than the fields written. A map `a` holding b = 1 and an empty map c yields the leaves `a.b`
    // and `a.c`.
    if (value.is_map() && !value.as_map().empty()) {
      collect_leaves(value.as_map(), prefix, leaves);
    } else {
      leaves.emplace_back(prefix, &value);
    }
    prefix.pop_back();
  }
}

}  // namespace

Write set_write(ResourcePath path, Map data, bool merge) {
  Write write;
  write.op = Write::Op::kSet;
  write.path = std::move(path);
  write.data = std::move(data);
  write.merge = merge;
  return write;
}

Write create_write(ResourcePath path, Map data) {
  Write write = set_write(std::move(path), std::move(data));
  // Only the precondition makes this a create. apply_write does not look at it and would replace
  // an existing document, so check_precondition has to run first.
  write.precondition.kind = Precondition::Kind::kNotExists;
  return write;
}

// Takes the fields as given, with none of the checks in decode_write_values; apply_write handles
// them in this order.
Write update_write(ResourcePath path, std::vector<std::pair<FieldPath, Value>> fields) {
  Write write;
  write.op = Write::Op::kUpdate;
  write.path = std::move(path);
  write.fields = std::move(fields);
  return write;
}

Value server_timestamp() { return Transform{Transform::Kind::kServerTimestamp, nullptr}; }

bool requires_existing(const Write& write) {
  // An update needs a document even without a precondition, which matches the last test in
  // check_precondition.
  return write.op == Write::Op::kUpdate || write.precondition.kind == Precondition::Kind::kExists ||
         write.precondition.kind == Precondition::Kind::kUpdateTime;
}

bool requires_absent(const Write& write) {
  // Can be true together with requires_existing, for an update that carries `exists: false`.
  // check_precondition refuses such a write whether or not the document exists.
  return write.precondition.kind == Precondition::Kind::kNotExists;
}

Status check_precondition(const Write& write, bool exists, Timestamp update_time) {
  const auto& path = write.path.text;
  switch (write.precondition.kind) {
    case Precondition::Kind::kNone:
      break;
    case Precondition::Kind::kExists:
      if (!exists) return {Code::kNotFound, "Document introuvable : " + path};
      break;
    case Precondition::Kind::kNotExists:
      if (exists) return {Code::kAlreadyExists, "Le document existe déjà : " + path};
      break;
    case Precondition::Kind::kUpdateTime:
      // The time is compared only for an existing document, so `update_time` has no effect when
      // there is none.
      if (!exists || update_time != write.precondition.update_time) {
        return {Code::kFailedPrecondition, "Le document a changé entre-temps : " + path};
      }
      break;
  }
  // Comes after the precondition, so an update with an updateTime condition on a missing document
  // fails with failed-precondition and not with not-found.
  if (write.op == Write::Op::kUpdate && !exists) {
    return {Code::kNotFound, "Document introuvable : " + path};
  }
  return Status::Ok();
}

// Checks that `data` or `fields` is there but decodes neither, so operation, path and precondition
// are known before the values cost any work.
Result<Write> decode_write_head(const nlohmann::json& json) {
  if (!json.is_object()) return invalid_argument("Écriture : objet attendu.");
  if (!json.contains("op") || !json["op"].is_string()) {
    return invalid_argument("Écriture : champ op attendu (set, update ou delete).");
  }
  if (!json.contains("path") || !json["path"].is_string()) {
    return invalid_argument("Écriture : chemin attendu.");
  }
  Write write;
  const auto& op = json["op"].get_ref<const std::string&>();
  if (op == "set") {
    if (auto s = check_keys(json, {"op", "path", "data", "merge", "precondition"}); !s.ok())
      return s;
    write.op = Write::Op::kSet;
    if (json.contains("merge")) {
      if (!json["merge"].is_boolean()) return invalid_argument("Écriture : merge est un booléen.");
      write.merge = json["merge"].get<bool>();
    }
    // decode_write_values reads `data` without asking again, and operator[] on a const json is
    // undefined for a missing key.
    if (!json.contains("data")) return invalid_argument("Écriture set : données attendues.");
  } else if (op == "update") {
    if (auto s = check_keys(json, {"op", "path", "fields", "precondition"}); !s.ok()) return s;
    write.op = Write::Op::kUpdate;
    if (!json.contains("fields") || !json["fields"].is_array() || json["fields"].empty()) {
      return invalid_argument("Écriture update : liste de champs non vide attendue.");
    }
  } else if (op == "delete") {
    if (auto s = check_keys(json, {"op", "path", "precondition"}); !s.ok()) return s;
    write.op = Write::Op::kDelete;
  } else {
    return invalid_argument("Écriture : opération inconnue « " + op + " ».");
  }
  auto path = parse_document_path(json["path"].get<std::string>());
  if (!path.ok()) return path.status();
  write.path = std::move(*path);
  if (json.contains("precondition")) {
    auto precondition = decode_precondition(json["precondition"]);
    if (!precondition.ok()) return precondition.status();
    write.precondition = *precondition;
  }
  return write;
}

Status decode_set_data(const nlohmann::json& data, Write& write) {
  std::size_t array_elements_left = kMaxArrayTransformElements;
  auto decoded = decode_map(data, {.allow_transforms = true,
                                   .allow_delete_field = write.merge,
                                   .array_elements_left = &array_elements_left});
  if (!decoded.ok()) return decoded.status();
  // Only a merge writes leaf by leaf, so the field count applies to it and not to a set that
  // replaces the document.
  if (write.merge && count_leaves(*decoded, kMaxFieldsPerWrite + 1) > kMaxFieldsPerWrite) {
    return too_many_fields();
  }
  write.data = std::move(*decoded);
  std::size_t bytes = 0;
  for (const auto& [key, value] : write.data) bytes += stored_text_bytes(value);
  // `write.data` is already filled when this fails, so a write must be dropped if its decoding
  // returns an error.
  if (bytes > kMaxDocumentBytes) return too_large();
  return Status::Ok();
}

// Expects a `write` that decode_write_head made from this same json, because the presence of
// `data` or `fields` is taken for granted. A delete has no values and succeeds at once.
Status decode_write_values(const nlohmann::json& json, Write& write) {
  if (write.op == Write::Op::kSet) return decode_set_data(json["data"], write);
  if (write.op != Write::Op::kUpdate) return Status::Ok();
  if (json["fields"].size() > kMaxFieldsPerWrite) return too_many_fields();
  std::size_t array_elements_left = kMaxArrayTransformElements;
  std::size_t bytes = 0;
  write.fields.reserve(json["fields"].size());
  for (const auto& entry : json["fields"]) {
    if (!entry.is_object() || !entry.contains("path") || !entry.contains("value") ||
        entry.size() != 2) {
      return invalid_argument("Écriture update : chaque champ est {path, value}.");
    }
    auto field = decode_written_field_path(entry["path"]);
    if (!field.ok()) return field.status();
    // The starting depth is the number of path segments: a value at `a.b` sits at depth 2 and may
    // nest 30 levels further. The element budget is shared by the entries, so it is not reset for
    // each field.
    auto value = decode_value(entry["value"], {.allow_transforms = true,
                                               .allow_delete_field = true,
                                               .depth = static_cast<int>(field->size()),
                                               .array_elements_left = &array_elements_left});
    if (!value.ok()) return value.status();
    bytes += stored_text_bytes(*value);
    write.fields.emplace_back(std::move(*field), std::move(*value));
  }
  // The sum covers all entries, so two strings that would each fit alone can be refused together.
  if (bytes > kMaxDocumentBytes) return too_large();
  return check_no_overlap(write.fields);
}

Result<Write> decode_write(const nlohmann::json& json) {
  auto write = decode_write_head(json);
  if (!write.ok()) return write;
  if (Status status = decode_write_values(json, *write); !status.ok()) return status;
  return write;
}

// An empty optional means that no document remains, and a null `current` that none exists yet.
// Preconditions are not examined here.
Result<std::optional<Map>> apply_write(const Write& write, const Map* current,
                                       Timestamp commit_time) {
  switch (write.op) {
    case Write::Op::kDelete:
      return std::optional<Map>{};
    case Write::Op::kSet: {
      if (!write.merge) {
        Map data;
        FieldPath prefix;
        std::vector<std::pair<FieldPath, const Transform*>> found;
        // Transforms see the new data alone, without the stored document: a set that increments
        // `n` by 1 gives 1 even if `n` was 5.
        data = strip_transforms(write.data, prefix, found);
        for (const auto& [field, transform] : found)
          apply_transform(data, field, *transform, commit_time);
        return std::optional<Map>(std::move(data));
      }
      Map data = current != nullptr ? *current : Map{};
      FieldPath prefix;
      std::vector<std::pair<FieldPath, const Value*>> leaves;
      collect_leaves(write.data, prefix, leaves);
      // In a merge the transforms meet the stored values, so the same increment turns 5 into 6.
      // Fields that the merge does not name keep their values.
      for (const auto& [field, value] : leaves) apply_entry(data, field, *value, commit_time);
      return std::optional<Map>(std::move(data));
    }
    case Write::Op::kUpdate: {
      if (current == nullptr) {
        return Status(Code::kNotFound, "Document introuvable : " + write.path.text);
      }
      Map data = *current;
      for (const auto& [field, value] : write.fields) apply_entry(data, field, value, commit_time);
      return std::optional<Map>(std::move(data));
    }
  }
  // Each of the three operations returns inside the switch, so this is reached only if `op` holds
  // some other value.
  return invalid_argument("Écriture inconnue.");
}

}  // namespace quorvel::store
