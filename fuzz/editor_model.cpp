// Random edits, moves and undo/redo on the editor model: the caret stays on
// a UTF-8 character boundary inside the text, undoing every step gives back
// the first text byte for byte, and redoing them gives back the last.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "editor/editor_model.hpp"
#include "fuzz_check.hpp"
#include "util/text.hpp"

namespace {

using oak::editor::EditorModel;

// Well-formed pieces to type: ASCII, two- and four-byte characters, tabs
// and each line-break style.
constexpr std::string_view kPieces[] = {"a", "Z", " ", "{", "}", "é", "😀", "\t", "\n", "\r\n", "\r", "fn x() {"};
constexpr std::size_t kMaxOps = 400;  // below the history's step limit

class Ops {
 public:
  Ops(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  bool more() const { return at_ < size_; }
  std::uint8_t next() { return at_ < size_ ? data_[at_++] : 0; }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t at_ = 0;
};

bool on_boundary(const std::string& text, std::size_t offset) {
  return offset <= text.size() && (offset == text.size() || !oak::is_utf8_continuation(text[offset]));
}

void check_places(const EditorModel& model, const std::string& text) {
  FUZZ_REQUIRE(&model.text() == &text);
  FUZZ_REQUIRE(on_boundary(text, model.caret()));
  FUZZ_REQUIRE(on_boundary(text, model.selection().anchor));
  FUZZ_REQUIRE(oak::is_valid_utf8(text));
}

void step(EditorModel& model, Ops& ops) {
  const std::uint8_t op = ops.next();
  const std::uint8_t arg = ops.next();
  const bool extend = arg & 0x80;
  switch (op % 16) {
    case 0: model.type_text(kPieces[arg % std::size(kPieces)]); break;
    case 1: model.paste(std::string(kPieces[arg % std::size(kPieces)]) + std::string(kPieces[(arg / 7) % std::size(kPieces)])); break;
    case 2: model.newline(); break;
    case 3: model.indent(); break;
    case 4: model.outdent(); break;
    case 5: model.backspace(arg & 1); break;
    case 6: model.delete_forward(arg & 1); break;
    case 7: (void)model.cut(); break;
    case 8: model.move(static_cast<EditorModel::Move>(arg % 12), extend, 1 + arg % 5); break;
    case 9: model.set_caret(arg * 3, extend); break;
    case 10: model.set_selection(arg, arg * 5 + op); break;
    case 11: model.select_word_at(arg * 2); break;
    case 12: model.select_all(); break;
    case 13: model.undo(); break;
    case 14: model.redo(); break;
    default: {
      // As find's Replace does: the selected match, at character boundaries.
      const auto sel = model.selection();
      model.replace_range(sel.lo(), sel.hi() - sel.lo(), kPieces[arg % std::size(kPieces)], {sel.lo(), sel.lo()});
      break;
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  // The first bytes pick the opening text, made UTF-8 as a tab would hold it.
  const std::size_t opening = data[0] % 64;
  const std::size_t taken = opening < size - 1 ? opening : size - 1;
  std::string text = oak::utf8_lossy(std::string_view(reinterpret_cast<const char*>(data + 1), taken));
  const std::string initial = text;
  EditorModel model;
  model.set_tab_indent(data[0] & 0x40);
  model.bind(text);
  check_places(model, text);

  Ops ops(data + 1 + taken, size - 1 - taken);
  for (std::size_t n = 0; ops.more() && n < kMaxOps; ++n) {
    step(model, ops);
    check_places(model, text);
  }

  while (model.redo()) check_places(model, text);
  const std::string last = text;
  while (model.undo()) check_places(model, text);
  FUZZ_REQUIRE(text == initial);
  while (model.redo()) check_places(model, text);
  FUZZ_REQUIRE(text == last);
  return 0;
}
