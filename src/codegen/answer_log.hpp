#pragma once

#include <string>
#include <string_view>

#include "util/gui_context.hpp"
#include "util/log_cell.hpp"

namespace oak {

// The answer so far in the output log: the first piece replaces what the log
// held, later ones are appended, so taking in an answer costs time in
// proportion to its size. Every piece asks for a frame.
class AnswerLog {
 public:
  AnswerLog(LogCell output, GuiContextHandle ctx) : output_(std::move(output)), ctx_(std::move(ctx)) {}

  void add(std::string_view text) {
    if (!started_) {
      output_.set(std::string(text));
      started_ = true;
    } else if (!text.empty()) {
      output_.append(text);
    }
    if (ctx_) ctx_->request_repaint();
  }

 private:
  LogCell output_;
  GuiContextHandle ctx_;
  bool started_ = false;
};

}  // namespace oak
