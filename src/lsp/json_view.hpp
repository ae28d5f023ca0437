#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include <nlohmann/json.hpp>
#include <rapidjson/fwd.h>

#include "util/result.hpp"

namespace oak::lsp {

// What the client builds and sends.
using Json = nlohmann::json;

// A read-only look at one value of a parsed `JsonDocument`. Servers' answers
// can run to megabytes, so they are read in place rather than copied into
// a tree of their own. A view is cheap to copy and valid only while its
// document lives: keep what you need as your own types (or `to_json()`).
// Asking for what is not there (a missing key, a wrong type, an index past
// the end) gives an absent view or the fallback, never an exception.
class JsonView {
 public:
  JsonView() = default;  // absent
  explicit JsonView(const rapidjson::Value* value) : value_(value) {}

  bool absent() const { return value_ == nullptr; }
  bool is_null() const;  // absent, or JSON null
  bool is_object() const;
  bool is_array() const;
  bool is_string() const;
  bool is_boolean() const;
  bool is_number() const;
  bool is_number_integer() const;   // fits std::int64_t
  bool is_number_unsigned() const;  // a non-negative integer

  JsonView operator[](std::string_view key) const;
  JsonView operator[](std::size_t index) const;
  bool contains(std::string_view key) const { return !(*this)[key].absent(); }
  std::size_t size() const;  // members or elements; 0 for anything else
  bool empty() const { return size() == 0; }

  // The value as that type, or `otherwise` when it is not one.
  std::string_view string_view(std::string_view otherwise = {}) const;
  std::string string(std::string_view otherwise = {}) const { return std::string(string_view(otherwise)); }
  std::int64_t integer(std::int64_t otherwise = 0) const;
  std::uint64_t unsigned_integer(std::uint64_t otherwise = 0) const;
  double number(double otherwise = 0) const;
  bool boolean(bool otherwise = false) const;

  // A member's value as that type, or `otherwise` when it is missing or of another type.
  std::string value(std::string_view key, const char* otherwise) const { return (*this)[key].string(otherwise); }
  std::string value(std::string_view key, const std::string& otherwise) const { return (*this)[key].string(otherwise); }
  bool value(std::string_view key, bool otherwise) const { return (*this)[key].boolean(otherwise); }
  int value(std::string_view key, int otherwise) const;
  std::size_t value(std::string_view key, std::size_t otherwise) const;

  // A copy the caller owns, for the little that outlives the message.
  Json to_json() const;
  std::string dump() const { return to_json().dump(-1, ' ', false, Json::error_handler_t::replace); }

  // Elements of an array (none for anything else).
  class Elements {
   public:
    class iterator {
     public:
      iterator(const JsonView* owner, std::size_t index) : owner_(owner), index_(index) {}
      JsonView operator*() const { return (*owner_)[index_]; }
      iterator& operator++() {
        ++index_;
        return *this;
      }
      bool operator!=(const iterator& other) const { return index_ != other.index_; }

     private:
      const JsonView* owner_;
      std::size_t index_;
    };
    explicit Elements(const JsonView* owner) : owner_(owner) {}
    iterator begin() const { return {owner_, 0}; }
    iterator end() const { return {owner_, owner_->is_array() ? owner_->size() : 0}; }

   private:
    const JsonView* owner_;
  };
  Elements::iterator begin() const { return Elements(this).begin(); }
  Elements::iterator end() const { return Elements(this).end(); }

  // An object's members as (key, value), in the order the text gives them.
  std::size_t member_count() const { return is_object() ? size() : 0; }
  std::pair<std::string_view, JsonView> member(std::size_t index) const;

 private:
  const rapidjson::Value* value_ = nullptr;
};

// A parsed JSON text that views look into.
class JsonDocument {
 public:
  // Deeper nesting than this is refused: nothing a server sends needs it,
  // and whatever walks the value may then recurse safely.
  static constexpr int kMaxDepth = 256;

  JsonDocument();
  // An error value for text that is not one JSON value (or is not UTF-8).
  static Result<JsonDocument> parse(std::string_view text);
  // The same value, for callers (and tests) that built one with `Json`.
  static JsonDocument from(const Json& json);

  JsonView root() const;

 private:
  std::shared_ptr<const rapidjson::Document> document_;
};

}  // namespace oak::lsp
