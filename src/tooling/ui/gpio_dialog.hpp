#pragma once

#include <functional>
#include <string>

namespace oak {

// The fields the dialog edits, and whether it is shown.
struct GpioDialogFields {
  bool& show;
  std::string& project_name;
  std::string& pin;
};

// The "⚙️ Create GPIO Project" window, shown while `fields.show` is set;
// "✅ OK" calls `generate` with the fields as they stand.
void draw_gpio_window(const GpioDialogFields& fields, const std::function<void()>& generate);

// The window's contents: the two fields and the OK / Cancel row.
void draw_gpio_dialog(const GpioDialogFields& fields, const std::function<void()>& generate);

}  // namespace oak
