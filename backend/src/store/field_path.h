// Field paths: a list of map keys naming a field inside a document (`reactions` → `😀`).
#pragma once

#include "store/value.h"

#include <nlohmann/json_fwd.hpp>

#include <string>
#include <vector>

namespace quorvel::store {

using FieldPath = std::vector<std::string>;

// Decodes a wire field path: an array of non-empty segments, or a string split on '.'.
Result<FieldPath> decode_field_path(const nlohmann::json& json);

// True for the document-id pseudo field `__name__`.
bool is_document_id_field(const FieldPath& path);

// The value at `path`, or nullptr when a segment is missing or a non-map is on the way.
const Value* lookup(const Map& data, const FieldPath& path);

// Sets the value at `path`, creating intermediate maps and replacing non-maps on the way.
void set_field(Map& data, const FieldPath& path, Value value);

// Removes the field at `path`; missing fields are ignored.
void delete_field(Map& data, const FieldPath& path);

// True when `prefix` names `path` or one of its ancestors.
bool is_prefix(const FieldPath& prefix, const FieldPath& path);

// Dotted text for messages.
std::string to_text(const FieldPath& path);

}  // namespace quorvel::store
