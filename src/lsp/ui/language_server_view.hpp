#pragma once

#include <cstdint>

#include "lsp/client.hpp"
#include "ui/view.hpp"
#include "util/output_view.hpp"

namespace oak::ui {

// "🧠 Language Server", while a server runs or has stopped: each server's trouble
// ("⚠️ clangd stopped (exit 1)" with "🔄 Restart") and progress, then the
// log of what the servers said (stderr, logMessage, showMessage and bad
// frames). A shown message or a stop marks its tab; none raises it.
class LanguageServerView : public View {
 public:
  explicit LanguageServerView(lsp::Client& client) : client_(client) {}

  const char* title() const override { return "🧠 Language Server"; }
  bool available() const override;
  Attention attention() override;
  void draw(const GuiContextHandle& ctx) override;

 private:
  lsp::Client& client_;
  OutputViewState state_;
  std::uint64_t judged_ = 0;
  bool unseen_ = false;
};

// Beside the status, on one line: a busy server's progress and a stopped
// one's line with its "🔄 Restart" button; nothing otherwise.
void draw_language_status(lsp::Client& client);
// The width that takes; 0 when there is nothing to show.
float language_status_width(const lsp::Client& client);

}  // namespace oak::ui
