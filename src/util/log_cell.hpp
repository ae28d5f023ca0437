#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>

#include "util/bounded_text.hpp"

namespace oak {

// The output log: text that workers append to and now and then replace
// whole, held through shared handles as a SharedCell is. A reader that keeps
// its own copy takes only the bytes appended since it last looked, so a
// growing log costs each look what it gained, not its size.
class LogCell {
 public:
  LogCell() : box_(std::make_shared<Box>()) {}
  explicit LogCell(std::string text) : box_(std::make_shared<Box>(std::move(text))) {}

  std::string get() const {
    std::lock_guard lock(box_->mutex);
    return box_->text;
  }

  void set(std::string text) const {
    std::lock_guard lock(box_->mutex);
    box_->text = std::move(text);
    box_->cut = {};
    ++box_->generation;
  }

  void append(std::string_view text) const {
    std::lock_guard lock(box_->mutex);
    box_->text.append(text);
  }

  // Appends but keeps the log within `max` bytes, as append_within does:
  // a tool that prints without end costs a bounded amount. Readers take a
  // rearranged text whole, which happens once per few mebibytes.
  void append_bounded(std::string_view text, std::size_t max) const {
    std::lock_guard lock(box_->mutex);
    if (append_within(box_->text, box_->cut, text, max)) ++box_->generation;
  }

  bool same_cell(const LogCell& other) const { return box_ == other.box_; }

  // How far a reader has read.
  struct Mark {
    std::uint64_t generation = 0;  // 0: never read
    std::size_t size = 0;
  };

  // Brings a reader up to date under the lock: `replaced(text)` when the
  // text was set since `mark` (or never read), else `appended(bytes)` with
  // the bytes added since, if any. True when either ran. Keep both short.
  template <class Replaced, class Appended>
  bool read_since(Mark& mark, Replaced&& replaced, Appended&& appended) const {
    std::lock_guard lock(box_->mutex);
    const std::string& text = box_->text;
    if (mark.generation != box_->generation || text.size() < mark.size) {
      replaced(std::string_view(text));
    } else if (text.size() > mark.size) {
      appended(std::string_view(text).substr(mark.size));
    } else {
      return false;
    }
    mark = {box_->generation, text.size()};
    return true;
  }

 private:
  struct Box {
    Box() = default;
    explicit Box(std::string t) : text(std::move(t)) {}
    std::mutex mutex;
    std::string text;
    TextCut cut;
    std::uint64_t generation = 1;
  };
  std::shared_ptr<Box> box_;
};

}  // namespace oak
