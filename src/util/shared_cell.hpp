#pragma once

#include <memory>
#include <mutex>
#include <utility>

namespace oak {

// A value behind its own mutex, held through shared handles: copying a
// SharedCell copies the handle, so a worker thread keeps the same cell alive
// after the window is gone. Every access locks for one copy or one change.
template <class T>
class SharedCell {
 public:
  SharedCell() : box_(std::make_shared<Box>()) {}
  explicit SharedCell(T value) : box_(std::make_shared<Box>(std::move(value))) {}

  T get() const {
    std::lock_guard lock(box_->mutex);
    return box_->value;
  }

  void set(T value) const {
    std::lock_guard lock(box_->mutex);
    box_->value = std::move(value);
  }

  // Runs `change` on the value under the lock; keep it short and never wait
  // inside it.
  template <class F>
  decltype(auto) with(F&& change) const {
    std::lock_guard lock(box_->mutex);
    return std::forward<F>(change)(box_->value);
  }

  bool same_cell(const SharedCell& other) const { return box_ == other.box_; }

 private:
  struct Box {
    Box() = default;
    explicit Box(T v) : value(std::move(v)) {}
    std::mutex mutex;
    T value{};
  };
  std::shared_ptr<Box> box_;
};

}  // namespace oak
