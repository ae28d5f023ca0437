/*
 * Parses JSON text with RapidJSON and reads it through views that answer a mismatch with a
 * fallback instead of failing. JsonDocument::parse() sends the reader's events through a depth
 * check into a shared document, and a JsonView is a pointer to one value inside it. A missing key
 * or wrong type gives an empty view, so lookups can be chained without checks between them. Views
 * and the string views taken from them are good only while the document lives; to_json() makes an
 * independent copy.
 */
#include "lsp/json_view.hpp"

#include <limits>

#include <rapidjson/document.h>
#include <rapidjson/error/en.h>
#include <rapidjson/memorystream.h>
#include <rapidjson/reader.h>

namespace oak::lsp {
namespace {

// Not kParseFullPrecisionFlag: its path in 1.1 hands zero to clz for some
// inputs, and nothing a server sends needs a double's last bit.
constexpr unsigned kParseFlags = rapidjson::kParseValidateEncodingFlag | rapidjson::kParseIterativeFlag;

// Passes the reader's events on to the document, refusing what nests too deep.
struct DepthLimit {
  rapidjson::Document& document;
  int depth = 0;
  // Tells parse() that the reader stopped because of depth and not because of bad syntax.
  bool too_deep = false;

  // Returning false from any of these handlers makes the reader stop with a termination error.
  bool Null() { return document.Null(); }
  bool Bool(bool b) { return document.Bool(b); }
  bool Int(int i) { return document.Int(i); }
  bool Uint(unsigned i) { return document.Uint(i); }
  bool Int64(std::int64_t i) { return document.Int64(i); }
  bool Uint64(std::uint64_t i) { return document.Uint64(i); }
  bool Double(double d) { return document.Double(d); }
  bool RawNumber(const char* s, rapidjson::SizeType n, bool copy) { return document.RawNumber(s, n, copy); }
  // The reader asks for a copy here, as it does not parse in place, so the document does not
  // depend on the source text afterwards.
  bool String(const char* s, rapidjson::SizeType n, bool copy) { return document.String(s, n, copy); }
  bool Key(const char* s, rapidjson::SizeType n, bool copy) { return document.Key(s, n, copy); }
  bool StartObject() { return enter() && document.StartObject(); }
  bool EndObject(rapidjson::SizeType members) {
    --depth;
    return document.EndObject(members);
  }
  bool StartArray() { return enter() && document.StartArray(); }
  bool EndArray(rapidjson::SizeType elements) {
    --depth;
    return document.EndArray(elements);
  }
  bool enter() {
    // Exactly kMaxDepth open containers are allowed. The document never sees the start of a
    // refused one. The parser itself is iterative, but copy() recurses, and this limit bounds it.
    too_deep = ++depth > JsonDocument::kMaxDepth;
    return !too_deep;
  }
};

// The generator that Document::Populate() calls; the document takes over the root only when it
// returns true. The outcome is kept in members because Populate() does not report it.
struct Parse {
  std::string_view text;
  rapidjson::ParseResult result;
  bool too_deep = false;

  bool operator()(rapidjson::Document& document) {
    // Takes a length, so the text needs no terminating zero.
    rapidjson::MemoryStream stream(text.data(), text.size());
    rapidjson::Reader reader;
    DepthLimit limit{document};
    // Without a stop-when-done flag, anything but whitespace after the root value is an error.
    result = reader.Parse<kParseFlags>(stream, limit);
    too_deep = limit.too_deep;
    return !result.IsError();
  }
};

Json copy(const rapidjson::Value& v) {
  switch (v.GetType()) {
    case rapidjson::kNullType: return nullptr;
    case rapidjson::kFalseType: return false;
    case rapidjson::kTrueType: return true;
    case rapidjson::kStringType: return std::string(v.GetString(), v.GetStringLength());
    case rapidjson::kNumberType:
      // The order decides the type: 5 becomes unsigned, -5 signed, and 1.5 or an integer beyond 64
      // bits a double.
      if (v.IsUint64()) return v.GetUint64();
      if (v.IsInt64()) return v.GetInt64();
      return v.GetDouble();
    case rapidjson::kArrayType: {
      Json out = Json::array();
      for (const auto& e : v.GetArray()) out.push_back(copy(e));
      return out;
    }
    case rapidjson::kObjectType: {
      Json out = Json::object();
      // Of a repeated key the last value stays, whereas a view's operator[] finds the first.
      for (const auto& m : v.GetObject()) out[std::string(m.name.GetString(), m.name.GetStringLength())] = copy(m.value);
      return out;
    }
  }
  return nullptr;
}

}  // namespace

// An empty view counts as null too, so this alone does not tell a missing key from an explicit
// null.
bool JsonView::is_null() const { return !value_ || value_->IsNull(); }
bool JsonView::is_object() const { return value_ && value_->IsObject(); }
bool JsonView::is_array() const { return value_ && value_->IsArray(); }
bool JsonView::is_string() const { return value_ && value_->IsString(); }
bool JsonView::is_boolean() const { return value_ && value_->IsBool(); }
bool JsonView::is_number() const { return value_ && value_->IsNumber(); }
// Tests whether the value fits, not how it was written: 7 passes both this and the unsigned test,
// -7 only this one, and 3.0 neither.
bool JsonView::is_number_integer() const { return value_ && value_->IsInt64(); }
bool JsonView::is_number_unsigned() const { return value_ && value_->IsUint64(); }

JsonView JsonView::operator[](std::string_view key) const {
  if (!is_object()) return {};
  // Members are few; a linear look beats building anything.
  for (const auto& m : value_->GetObject())
    if (std::string_view(m.name.GetString(), m.name.GetStringLength()) == key) return JsonView(&m.value);
  return {};
}

JsonView JsonView::operator[](std::size_t index) const {
  // The bounds check comes before the cast to RapidJSON's narrower size type, so a huge index
  // cannot be cut down to a valid one.
  if (!is_array() || index >= value_->Size()) return {};
  return JsonView(&(*value_)[static_cast<rapidjson::SizeType>(index)]);
}

std::size_t JsonView::size() const {
  if (is_array()) return value_->Size();
  if (is_object()) return value_->MemberCount();
  return 0;
}

// Gives members in document order; an index past the end yields an empty name and an empty view.
std::pair<std::string_view, JsonView> JsonView::member(std::size_t index) const {
  if (index >= member_count()) return {};
  const auto& m = *(value_->MemberBegin() + static_cast<std::ptrdiff_t>(index));
  return {std::string_view(m.name.GetString(), m.name.GetStringLength()), JsonView(&m.value)};
}

// The fallback is handed back as it is, so its characters must outlive the result.
std::string_view JsonView::string_view(std::string_view otherwise) const {
  return is_string() ? std::string_view(value_->GetString(), value_->GetStringLength()) : otherwise;
}

std::int64_t JsonView::integer(std::int64_t otherwise) const {
  return is_number_integer() ? value_->GetInt64() : otherwise;
}

std::uint64_t JsonView::unsigned_integer(std::uint64_t otherwise) const {
  return is_number_unsigned() ? value_->GetUint64() : otherwise;
}

// Integers are converted too; beyond 2^53 they may lose their last digits.
double JsonView::number(double otherwise) const { return is_number() ? value_->GetDouble() : otherwise; }

bool JsonView::boolean(bool otherwise) const { return is_boolean() ? value_->GetBool() : otherwise; }

int JsonView::value(std::string_view key, int otherwise) const {
  const JsonView v = (*this)[key];
  if (!v.is_number_integer()) return otherwise;
  const std::int64_t i = v.integer();
  // A number outside int's range gives the fallback and is not truncated: 3000000000 yields
  // `otherwise`.
  return i < std::numeric_limits<int>::min() || i > std::numeric_limits<int>::max() ? otherwise
                                                                                      : static_cast<int>(i);
}

std::size_t JsonView::value(std::string_view key, std::size_t otherwise) const {
  const JsonView v = (*this)[key];
  return v.is_number_unsigned() ? static_cast<std::size_t>(v.unsigned_integer()) : otherwise;
}

Json JsonView::to_json() const { return value_ ? copy(*value_) : Json(); }

// Starts with a null value, so root() always has something to point at.
JsonDocument::JsonDocument() : document_(std::make_shared<rapidjson::Document>()) {}

Result<JsonDocument> JsonDocument::parse(std::string_view text) {
  auto document = std::make_shared<rapidjson::Document>();
  Parse parse{text, {}, false};
  document->Populate(parse);
  // Checked first, because a depth stop also sets the reader's error, whose text would not mention
  // depth.
  if (parse.too_deep) return Error{"JSON nested deeper than " + std::to_string(kMaxDepth) + " levels"};
  if (parse.result.IsError())
    return Error{std::string(rapidjson::GetParseError_En(parse.result.Code())) + " at byte " +
                 std::to_string(parse.result.Offset())};
  JsonDocument out;
  // The document sits behind a shared pointer, so moving the JsonDocument leaves existing views
  // valid.
  out.document_ = std::move(document);
  return out;
}

// Goes through text. Invalid UTF-8 is replaced while dumping, since it would otherwise throw
// there. If parsing fails, for example on depth, the result is a document with a null root.
JsonDocument JsonDocument::from(const Json& json) {
  auto parsed = parse(json.dump(-1, ' ', false, Json::error_handler_t::replace));
  return parsed ? std::move(*parsed) : JsonDocument();
}

JsonView JsonDocument::root() const { return JsonView(document_.get()); }

}  // namespace oak::lsp
