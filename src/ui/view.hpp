#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "util/gui_context.hpp"

namespace oak::ui {

// What a view asks of the panel that shows it.
enum class Attention {
  none,
  // Something in it is new and unseen: its tab is marked until it is shown.
  hint,
  // It should come to the front now: the panel selects its tab.
  raise,
};

// One page of a panel of tabs: it owns its state and draws itself into the
// space under the tab bar. Kept free of the toolkit's headers, so that the
// window's state can hold views without the core linking the toolkit.
class View {
 public:
  virtual ~View() = default;

  // The tab's label and, within its panel, its identity: fixed for the
  // view's life.
  virtual const char* title() const = 0;
  // Whether it has anything to show; an unavailable view has no tab.
  virtual bool available() const { return true; }
  // Asked once a frame while the panel is drawn, before draw(); `raise`
  // should be answered once per event, since it takes the user's tab away.
  virtual Attention attention() { return Attention::none; }
  // Called only in frames where its tab is the one shown.
  virtual void draw(const GuiContextHandle& ctx) = 0;
};

// A panel of views as tabs, in the order they were added. It knows views only
// through View, so a new one needs nothing here.
class ViewPanel {
 public:
  View& add(std::unique_ptr<View> view) { return *views_.emplace_back(std::move(view)); }
  bool empty() const { return views_.empty(); }
  std::size_t size() const { return views_.size(); }

  // The first view of type T, or null.
  template <class T>
  T* find() const {
    for (const auto& v : views_)
      if (auto* t = dynamic_cast<T*>(v.get())) return t;
    return nullptr;
  }

  // The tab bar and the shown view, at the cursor in the current window
  // (in the toolkit's library, src/ui/view.cpp).
  void draw(const GuiContextHandle& ctx, const char* id);

  // The title of the view shown in the last frame ("" before the first).
  const std::string& shown() const { return shown_; }
  // Brings the view titled `title` to the front in the next frame, if it
  // has a tab then.
  void show(std::string title) { wanted_ = std::move(title); }

 private:
  std::string shown_;
  std::string wanted_;
  std::vector<std::unique_ptr<View>> views_;
  std::vector<const View*> last_tabs_;  // the views that had tabs last frame
};

}  // namespace oak::ui
