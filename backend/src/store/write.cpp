#include "store/write.h"

#include <nlohmann/json.hpp>

#include <limits>

namespace quorvel::store {

namespace {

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
      status.details()["field"] = to_text(*field);
      return status;
    }
  }
  return field;
}

std::int64_t saturating_add(std::int64_t a, std::int64_t b) {
  std::int64_t sum = 0;
  if (__builtin_add_overflow(a, b, &sum)) {
    return b > 0 ? std::numeric_limits<std::int64_t>::max()
                 : std::numeric_limits<std::int64_t>::min();
  }
  return sum;
}

void apply_transform(Map& data, const FieldPath& path, const Transform& transform,
                     Timestamp commit_time) {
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
      if (current == nullptr || !current->is_number()) {
        set_field(data, path, by);
      } else if (current->is_integer() && by.is_integer()) {
        set_field(data, path, Value(saturating_add(current->as_integer(), by.as_integer())));
      } else {
        set_field(data, path, Value(current->as_double() + by.as_double()));
      }
      return;
    }
    case Transform::Kind::kArrayUnion: {
      Array result = current != nullptr && current->is_array() ? current->as_array() : Array{};
      for (const auto& element : transform.operand->as_array()) {
        bool present = false;
        for (const auto& existing : result) present = present || equals(existing, element);
        if (!present) result.push_back(element);
      }
      set_field(data, path, Value(std::move(result)));
      return;
    }
    case Transform::Kind::kArrayRemove: {
      Array result;
      if (current != nullptr && current->is_array()) {
        for (const auto& existing : current->as_array()) {
          bool removed = false;
          for (const auto& element : transform.operand->as_array()) {
            removed = removed || equals(existing, element);
          }
          if (!removed) result.push_back(existing);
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
    prefix.push_back(key);
    if (value.is_transform()) {
      found.emplace_back(prefix, &value.as_transform());
    } else if (value.is_map() && contains_transform(value)) {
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
    FieldPath prefix = path;
    std::vector<std::pair<FieldPath, const Transform*>> found;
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
    if (value.is_map() && !value.as_map().empty()) {
      collect_leaves(value.as_map(), prefix, leaves);
    } else {
      leaves.emplace_back(prefix, &value);
    }
    prefix.pop_back();
  }
}

}  // namespace

bool requires_existing(const Write& write) {
  return write.op == Write::Op::kUpdate || write.precondition.kind == Precondition::Kind::kExists ||
         write.precondition.kind == Precondition::Kind::kUpdateTime;
}

bool requires_absent(const Write& write) {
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
      if (!exists || update_time != write.precondition.update_time) {
        return {Code::kFailedPrecondition, "Le document a changé entre-temps : " + path};
      }
      break;
  }
  if (write.op == Write::Op::kUpdate && !exists) {
    return {Code::kNotFound, "Document introuvable : " + path};
  }
  return Status::Ok();
}

Result<Write> decode_write(const nlohmann::json& json) {
  if (!json.is_object()) return invalid_argument("Écriture : objet attendu.");
  if (!json.contains("op") || !json["op"].is_string()) {
    return invalid_argument("Écriture : champ op attendu (set, update ou delete).");
  }
  if (!json.contains("path") || !json["path"].is_string()) {
    return invalid_argument("Écriture : chemin attendu.");
  }
  Write write;
  auto path = parse_document_path(json["path"].get<std::string>());
  if (!path.ok()) return path.status();
  write.path = std::move(*path);
  if (json.contains("precondition")) {
    auto precondition = decode_precondition(json["precondition"]);
    if (!precondition.ok()) return precondition.status();
    write.precondition = *precondition;
  }
  const auto& op = json["op"].get_ref<const std::string&>();
  if (op == "set") {
    if (auto s = check_keys(json, {"op", "path", "data", "merge", "precondition"}); !s.ok())
      return s;
    write.op = Write::Op::kSet;
    if (json.contains("merge")) {
      if (!json["merge"].is_boolean()) return invalid_argument("Écriture : merge est un booléen.");
      write.merge = json["merge"].get<bool>();
    }
    if (!json.contains("data")) return invalid_argument("Écriture set : données attendues.");
    auto data =
        decode_map(json["data"], {.allow_transforms = true, .allow_delete_field = write.merge});
    if (!data.ok()) return data.status();
    write.data = std::move(*data);
    return write;
  }
  if (op == "update") {
    if (auto s = check_keys(json, {"op", "path", "fields", "precondition"}); !s.ok()) return s;
    write.op = Write::Op::kUpdate;
    if (!json.contains("fields") || !json["fields"].is_array() || json["fields"].empty()) {
      return invalid_argument("Écriture update : liste de champs non vide attendue.");
    }
    for (const auto& entry : json["fields"]) {
      if (!entry.is_object() || !entry.contains("path") || !entry.contains("value") ||
          entry.size() != 2) {
        return invalid_argument("Écriture update : chaque champ est {path, value}.");
      }
      auto field = decode_written_field_path(entry["path"]);
      if (!field.ok()) return field.status();
      auto value = decode_value(entry["value"], {.allow_transforms = true,
                                                 .allow_delete_field = true,
                                                 .depth = static_cast<int>(field->size())});
      if (!value.ok()) return value.status();
      for (const auto& [other, unused] : write.fields) {
        if (is_prefix(other, *field) || is_prefix(*field, other)) {
          return invalid_argument("Écriture update : champs en conflit (" + to_text(other) + ", " +
                                  to_text(*field) + ").");
        }
      }
      write.fields.emplace_back(std::move(*field), std::move(*value));
    }
    return write;
  }
  if (op == "delete") {
    if (auto s = check_keys(json, {"op", "path", "precondition"}); !s.ok()) return s;
    write.op = Write::Op::kDelete;
    return write;
  }
  return invalid_argument("Écriture : opération inconnue « " + op + " ».");
}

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
        data = strip_transforms(write.data, prefix, found);
        for (const auto& [field, transform] : found)
          apply_transform(data, field, *transform, commit_time);
        return std::optional<Map>(std::move(data));
      }
      Map data = current != nullptr ? *current : Map{};
      FieldPath prefix;
      std::vector<std::pair<FieldPath, const Value*>> leaves;
      collect_leaves(write.data, prefix, leaves);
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
  return invalid_argument("Écriture inconnue.");
}

}  // namespace quorvel::store
