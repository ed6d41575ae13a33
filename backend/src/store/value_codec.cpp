/*
 * Turns JSON trees into typed document values and writes such values back as compact JSON text.
 * Decoding walks the tree recursively: an object whose sole key starts with `$` goes to a tag
 * handler, other objects become maps, and a failing part ends the walk with its status. Depth,
 * transform permissions and the array element budget come from the caller's options, and the
 * budget is a counter that successive decodes can share. Encoding appends to the caller's string
 * and mirrors the tags. The parser at the end checks raw text before building a tree from it.
 */
#include "store/value_codec.h"

#include "common/clock.h"
#include "common/json_nesting.h"
#include "store/path.h"

#include <nlohmann/json.hpp>

#include <charconv>
#include <cmath>
#include <compare>
#include <limits>

namespace quorvel::store {

namespace {

constexpr std::int64_t kMinSeconds = -62135596800;  // 0001-01-01T00:00:00Z
constexpr std::int64_t kMaxSeconds = 253402300799;  // 9999-12-31T23:59:59Z

Status bad(std::string message) { return invalid_argument(std::move(message)); }

struct Decoder {
  const DecodeOptions& options;

  Result<Value> decode(const nlohmann::json& json, int depth, bool in_array) {
    // The starting value sits at options.depth and each array or map adds one, so from a start of
    // 0 a value at depth 32 is accepted and one at 33 is refused. The check also bounds this
    // recursion.
    if (depth > kMaxDepth) return bad("Valeur trop imbriquée (32 niveaux au plus).");
    switch (json.type()) {
      case nlohmann::json::value_t::null:
        return Value(nullptr);
      case nlohmann::json::value_t::boolean:
        return Value(json.get<bool>());
      case nlohmann::json::value_t::number_integer:
        return Value(json.get<std::int64_t>());
      case nlohmann::json::value_t::number_unsigned: {
        const auto u = json.get<std::uint64_t>();
        // The parser keeps non-negative integers as unsigned, so ordinary numbers come through
        // here too. 9223372036854775807 still fits and stays an integer; 9223372036854775808 does
        // not and becomes a double, which can round larger values.
        if (u <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
          return Value(static_cast<std::int64_t>(u));
        }
        return Value(static_cast<double>(u));
      }
      case nlohmann::json::value_t::number_float: {
        const double d = json.get<double>();
        if (!std::isfinite(d)) return bad("Nombre non fini.");
        return Value(d);
      }
      case nlohmann::json::value_t::string:
        return Value(json.get<std::string>());
      case nlohmann::json::value_t::array: {
        Array array;
        array.reserve(json.size());
        for (const auto& element : json) {
          auto v = decode(element, depth + 1, true);
          if (!v.ok()) return v;
          array.push_back(std::move(*v));
        }
        return Value(std::move(array));
      }
      case nlohmann::json::value_t::object: {
        // A lone `$` key makes a tag; with a second key beside it the object is an ordinary map.
        // `{"$a":1,"b":2}` decodes as two fields, while `{"$a":1}` is refused as an unknown tag.
        if (json.size() == 1 && json.begin().key().starts_with("$")) {
          return decode_tagged(json.begin().key(), json.begin().value(), depth, in_array);
        }
        auto map = decode_object(json, depth);
        if (!map.ok()) return map.status();
        return Value(std::move(*map));
      }
      default:
        return bad("Valeur JSON non prise en charge.");
    }
  }

  Result<Map> decode_object(const nlohmann::json& json, int depth) {
    Map map;
    for (const auto& [key, element] : json.items()) {
      if (auto status = check_field_name(key); !status.ok()) return status;
      auto v = decode(element, depth + 1, false);
      if (!v.ok()) return v.status();
      map.emplace(key, std::move(*v));
    }
    return map;
  }

  Result<Value> decode_tagged(const std::string& tag, const nlohmann::json& body, int depth,
                              bool in_array) {
    if (tag == "$timestamp") return decode_timestamp(body);
    if (tag == "$map") {
      if (!body.is_object()) return bad("$map attend un objet.");
      // The body goes straight to decode_object, so a lone `$` key inside it is a field name and
      // not a tag. The depth is passed unchanged because the wrapper exists only on the wire and
      // adds no level to the document.
      auto map = decode_object(body, depth);
      if (!map.ok()) return map.status();
      return Value(std::move(*map));
    }
    const bool is_transform = tag == "$serverTimestamp" || tag == "$increment" ||
                              tag == "$arrayUnion" || tag == "$arrayRemove" ||
                              tag == "$deleteField";
    if (!is_transform) return bad("Valeur spéciale inconnue : " + tag);
    if (!options.allow_transforms) return bad("Transformation interdite ici : " + tag);
    if (in_array) return bad("Une transformation ne peut pas figurer dans un tableau.");
    Transform transform;
    if (tag == "$serverTimestamp" || tag == "$deleteField") {
      // The comparison is with the JSON value true, so 1 and "true" are refused.
      if (body != true) return bad(tag + " attend la valeur true.");
      if (tag == "$deleteField" && !options.allow_delete_field) {
        return bad("$deleteField n'est permis que dans une mise à jour ou une fusion.");
      }
      transform.kind = tag == "$serverTimestamp" ? Transform::Kind::kServerTimestamp
                                                 : Transform::Kind::kDeleteField;
      return Value(std::move(transform));
    }
    // Operands are decoded under default options, which forbid transforms, so one transform cannot
    // carry another. The depth is still handed over, so the nesting limit holds inside operands.
    Decoder plain{kPlain};
    if (tag == "$increment") {
      if (!body.is_number()) return bad("$increment attend un nombre.");
      auto operand = plain.decode(body, depth + 1, false);
      if (!operand.ok()) return operand;
      transform.kind = Transform::Kind::kIncrement;
      transform.operand = std::make_shared<const Value>(std::move(*operand));
      return Value(std::move(transform));
    }
    if (!body.is_array()) return bad(tag + " attend un tableau.");
    if (options.array_elements_left != nullptr) {
      // Comparing before subtracting keeps the unsigned counter from wrapping. With 1000 left, a
      // first array of 600 leaves 400 and a second of 500 is refused, though either would fit
      // alone.
      if (body.size() > *options.array_elements_left) {
        return bad("Trop d'éléments dans les $arrayUnion et $arrayRemove d'une écriture (" +
                   std::to_string(kMaxArrayTransformElements) + " au plus).");
      }
      *options.array_elements_left -= body.size();
    }
    // The operand's elements end up in the field's array: they count from the field's depth.
    auto operand = plain.decode(body, depth, false);
    if (!operand.ok()) return operand;
    transform.kind =
        tag == "$arrayUnion" ? Transform::Kind::kArrayUnion : Transform::Kind::kArrayRemove;
    transform.operand = std::make_shared<const Value>(std::move(*operand));
    return Value(std::move(transform));
  }

  static Result<Value> decode_timestamp(const nlohmann::json& body) {
    if (!body.is_object() || body.size() != 2 || !body.contains("seconds") ||
        !body.contains("nanoseconds")) {
      return bad("$timestamp attend {seconds, nanoseconds}.");
    }
    const auto& s = body["seconds"];
    const auto& n = body["nanoseconds"];
    if (!s.is_number_integer() || !n.is_number_integer()) {
      return bad("Les secondes et nanosecondes d'un horodatage sont des entiers.");
    }
    // This must come before the signed read: 18446744073709551615 would convert to -1, which lies
    // inside the allowed range and would pass for one second before 1970.
    if (s.is_number_unsigned() &&
        s.get<std::uint64_t>() > static_cast<std::uint64_t>(kMaxSeconds)) {
      return Status(Code::kOutOfRange, "Horodatage hors limites.");
    }
    const auto seconds = s.get<std::int64_t>();
    if (n.is_number_unsigned() && n.get<std::uint64_t>() > 999'999'999U) {
      return Status(Code::kOutOfRange, "Nanosecondes hors limites.");
    }
    const auto nanos = n.get<std::int64_t>();
    if (seconds < kMinSeconds || seconds > kMaxSeconds) {
      return Status(Code::kOutOfRange, "Horodatage hors limites.");
    }
    if (nanos < 0 || nanos > 999'999'999) {
      return Status(Code::kOutOfRange, "Nanosecondes hors limites.");
    }
    return Value(Timestamp{seconds, static_cast<std::int32_t>(nanos)});
  }

  static const DecodeOptions kPlain;
};

const DecodeOptions Decoder::kPlain{};

void encode_double(double d, std::string& out) {
  char buffer[32];
  // Without a precision, to_chars writes the shortest text that reads back as the same double, at
  // most 24 characters, so the buffer is large enough. 2.0 gives "2" and gets its ".0" below;
  // 1e+30 already has an "e".
  auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, d);
  std::string_view text(buffer, static_cast<std::size_t>(end - buffer));
  out += text;
  // Keep a double a double on the way back: "2" would read as an integer.
  if (text.find_first_of(".eEn") == std::string_view::npos) out += ".0";
}

}  // namespace

Status check_field_name(std::string_view name) {
  if (name.empty()) return bad("Une clé de champ ne peut pas être vide.");
  // The limit counts bytes, not characters, and comes first so that the UTF-8 scan reads at most
  // 1,500 of them.
  if (name.size() > kMaxKeyBytes) return bad("Clé de champ trop longue (1 500 octets au plus).");
  if (!is_valid_utf8(name)) return bad("Clé de champ : UTF-8 incorrect.");
  // The length test keeps the two pairs of underscores from overlapping: "__" and "___" are
  // allowed, and "____" is the shortest reserved name.
  if (name.size() >= 4 && name.starts_with("__") && name.ends_with("__")) {
    return bad("Clé de champ réservée : " + std::string(name));
  }
  return Status::Ok();
}

Result<Value> decode_value(const nlohmann::json& json, const DecodeOptions& options) {
  Decoder decoder{options};
  return decoder.decode(json, options.depth, false);
}

Result<Map> decode_map(const nlohmann::json& json, const DecodeOptions& options) {
  if (!json.is_object()) return bad("Les données d'un document sont un objet JSON.");
  // decode_object would take the tag for a field name, so a tagged root goes through decode_value.
  // `{"$map":{...}}` unwraps to a map there; a timestamp or a transform may decode but then fails
  // the is_map test.
  if (json.size() == 1 && json.begin().key().starts_with("$")) {
    auto v = decode_value(json, options);
    if (!v.ok()) return v.status();
    if (!v->is_map()) return bad("Les données d'un document sont un objet JSON.");
    return std::move(v->as_map());
  }
  Decoder decoder{options};
  return decoder.decode_object(json, options.depth);
}

void encode_string(std::string_view text, std::string& out) {
  static constexpr char kHex[] = "0123456789abcdef";
  out += '"';
  // Plain characters are copied a run at a time; only the few that need escaping stop a run.
  std::size_t run = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // As unsigned char, UTF-8 bytes from 0x80 up stay in the run; as negative chars they would be
    // taken for control characters.
    const auto c = static_cast<unsigned char>(text[i]);
    if (c >= 0x20 && c != '"' && c != '\\' && c != 0x7f) continue;
    // In `ab"cd` the quote at index 2 flushes "ab", the run restarts at 3, and the append after
    // the loop writes "cd".
    out.append(text.substr(run, i - run));
    run = i + 1;
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        out += "\\u00";
        out += kHex[c >> 4];
        out += kHex[c & 15];
    }
  }
  out.append(text.substr(run));
  out += '"';
}

void encode_timestamp(Timestamp t, std::string& out) {
  out += R"({"$timestamp":{"seconds":)";
  out += std::to_string(t.seconds);
  out += R"(,"nanoseconds":)";
  out += std::to_string(t.nanos);
  out += "}}";
}

std::string encode_read_time() {
  std::string out;
  encode_timestamp(Timestamp::now(), out);
  return out;
}

void encode_map(const Map& map, std::string& out) {
  // Such a map would be read back as a tag, so `{"$a":1}` goes out as `{"$map":{"$a":1}}`. The
  // test has to stay the same as the one in the decoder.
  const bool wrap = map.size() == 1 && map.begin()->first.starts_with("$");
  if (wrap) out += R"({"$map":)";
  out += '{';
  bool first = true;
  for (const auto& [key, value] : map) {
    if (!first) out += ',';
    first = false;
    encode_string(key, out);
    out += ':';
    encode_value(value, out);
  }
  out += '}';
  if (wrap) out += '}';
}

std::string encode_map(const Map& map) {
  std::string out;
  encode_map(map, out);
  return out;
}

void encode_value(const Value& value, std::string& out) {
  switch (value.type()) {
    case Value::Type::kNull:
      out += "null";
      break;
    case Value::Type::kBoolean:
      out += value.as_bool() ? "true" : "false";
      break;
    case Value::Type::kNumber:
      if (value.is_integer()) {
        out += std::to_string(value.as_integer());
      } else {
        encode_double(value.as_double(), out);
      }
      break;
    case Value::Type::kTimestamp:
      encode_timestamp(value.as_timestamp(), out);
      break;
    case Value::Type::kString:
      encode_string(value.as_string(), out);
      break;
    case Value::Type::kArray: {
      out += '[';
      bool first = true;
      for (const auto& element : value.as_array()) {
        if (!first) out += ',';
        first = false;
        encode_value(element, out);
      }
      out += ']';
      break;
    }
    case Value::Type::kMap:
      encode_map(value.as_map(), out);
      break;
    // A transform has no wire form here; null keeps the text well-formed.
    case Value::Type::kTransform:
      out += "null";
      break;
  }
}

Result<nlohmann::json> parse_json(std::string_view text, int max_depth) {
  if (!is_valid_utf8(text)) return bad("Texte UTF-8 invalide.");
  // The library stops reading at a NUL byte and would take `{"a":1}\0<anything>` for `{"a":1}`;
  // a raw NUL is never valid JSON.
  if (text.find('\0') != std::string_view::npos) return bad("JSON invalide : caractère nul.");
  if (!json_nesting_within(text, max_depth)) {
    return bad("JSON trop imbriqué (" + std::to_string(max_depth) + " niveaux au plus).");
  }
  // The library throws on syntax errors and on numbers too large for a double, such as 1e999; both
  // become invalid-argument here.
  try {
    return nlohmann::json::parse(text.begin(), text.end());
  } catch (const nlohmann::json::exception& e) {
    return bad(std::string("JSON invalide : ") + e.what());
  }
}

}  // namespace quorvel::store
