// oakbench_lsp_server [options]: speaks the language-server protocol on its
// standard streams, as a test asks:
//   --record FILE      appends each message received, one JSON per line
//   --encoding E       the position encoding it picks: utf-8 or utf-16 (default)
//   --sync N           textDocumentSync change kind (default 2, incremental)
//   --crash CODE       exits with CODE right after answering initialize
//   --silent           reads everything and answers nothing
//   --malformed        after initialized, sends bad frames, then a good one
//   --progress         after initialized, reports "Indexing" at 45 % and holds
//   --show-message T   after initialized, sends window/showMessage with T
//   --ask-configuration  after initialized, asks workspace/configuration
//   --ignore-shutdown  never answers shutdown and never exits on its own
//   --flood            after initialized, sends progress and log messages
//                      without pause, as a busy server indexing does
// Diagnostics: after each didOpen/didChange, one error per "ERROR" in the
// text, with the document's version. Hover answers "hover L:C". Every
// line of standard error starts with "lsp_server:".
// Editor features: completion ("." triggers it) offers "blink_led", a
// snippet whose caret stop $0 is between its parentheses, and "Delay",
// whose import goes on the first line; rename changes every whole word at
// the place in the document and in the files of --rename-also FILE; a
// quick fix turns each ERROR that codeAction is given into OK; signature
// help shows "blink_led(times: u32, on_ms: u32)" with the parameter the
// commas before the place count. --completion-items N adds N more items.
#include <unistd.h>

#include <cctype>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <iterator>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

using Json = nlohmann::json;

namespace {

// Filled once by the argument loop in main and only read afterwards. The defaults describe a
// well-behaved server, so a run without options answers normally and keeps no record.
struct Options {
  std::string record;
  std::string encoding = "utf-16";
  // Only announced in the initialize reply. The didChange branch does not look at it: it tells a
  // full text from an edit by whether the change has a range.
  int sync = 2;
  // Optional rather than a plain int, so that --crash 0 still ends the process after initialize,
  // with status 0.
  std::optional<int> crash;
  bool silent = false;
  bool malformed = false;
  bool progress = false;
  std::string show_message;
  bool ask_configuration = false;
  bool ignore_shutdown = false;
  bool flood = false;
  // Paths as given on the command line, one per --rename-also. They are read from disk anew for
  // each rename request.
  std::vector<std::string> rename_also;
  int completion_items = 0;
};

// Held for one whole write to standard output. The --flood thread and the main loop both send, and
// their bytes must not mix inside a frame.
std::mutex out_mutex;

// Takes bytes as they are, so --malformed can send broken frames through the same lock. The flush
// matters because a client waits for a reply while this process blocks on its next read.
void write_raw(const std::string& bytes) {
  std::lock_guard lock(out_mutex);
  std::fwrite(bytes.data(), 1, bytes.size(), stdout);
  std::fflush(stdout);
}

// The length counts the bytes of the UTF-8 dump, not its characters. Header and body go out in a
// single write_raw call, because with two calls the flood thread could slip a frame in between.
void send(const Json& j) {
  const std::string body = j.dump();
  write_raw("Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body);
}

// Returns nullopt when the input ends, also in the middle of a header or body, and that ends
// main's loop. An empty string means a header block without a length or with length 0, which main
// skips before reading on.
std::optional<std::string> read_message() {
  std::size_t length = 0;
  bool have_length = false;
  std::string line;
  for (;;) {
    line.clear();
    int c;
    while ((c = std::fgetc(stdin)) != EOF && c != '\n') line += static_cast<char>(c);
    if (c == EOF) return std::nullopt;
    // Header lines end in \r\n and the loop above stops at \n, so the \r is dropped here. Without
    // this the blank line that closes the headers would never look empty.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty()) break;
    if (line.rfind("Content-Length:", 0) == 0) {
      // "Content-Length:" has 15 characters, so for "Content-Length: 42" the rest is " 42", and
      // std::stoul skips the leading space.
      length = std::stoul(line.substr(15));
      have_length = true;
    }
  }
  if (!have_length) return std::string();
  std::string body(length, '\0');
  if (std::fread(body.data(), 1, length, stdin) != length) return std::nullopt;
  return body;
}

// Positions of each "ERROR" in `text`, in the chosen encoding.
Json diagnostics_for(const std::string& text, bool utf8) {
  // Stays an empty array when nothing matches, so publishing it clears the errors the client
  // showed before.
  Json list = Json::array();
  std::size_t line = 0, character = 0;
  for (std::size_t i = 0; i < text.size();) {
    if (text.compare(i, 5, "ERROR") == 0) {
      // ERROR is plain ASCII, five units in either encoding, so only the start depends on utf8.
      // For "é ERROR" the range is 3 to 8 in UTF-8 and 2 to 7 in UTF-16.
      list.push_back({{"range",
                       {{"start", {{"line", line}, {"character", character}}},
                        {"end", {{"line", line}, {"character", character + 5}}}}},
                      {"severity", 1},
                      {"source", "scripted"},
                      {"message", "found ERROR"}});
    }
    const unsigned char c = static_cast<unsigned char>(text[i]);
    // The first byte of a UTF-8 character gives its length: below 0x80 one byte, from 0xF0 four,
    // from 0xE0 three, otherwise two. Stepping by n keeps i on the start of a character.
    const std::size_t n = c < 0x80 ? 1 : c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : 2;
    if (c == '\n') {
      ++line;
      character = 0;
    } else {
      // UTF-16 needs two units for a character of four UTF-8 bytes and one for the shorter ones.
      character += utf8 ? n : (n == 4 ? 2 : 1);
    }
    i += n;
  }
  return list;
}

// The server's copy of each document, kept with the edits it is sent.
std::map<std::string, std::string> documents;

std::size_t offset_of(const std::string& text, const Json& pos, bool utf8) {
  std::size_t line = pos["line"], character = pos["character"];
  std::size_t i = 0;
  for (std::size_t l = 0; l < line && i < text.size(); ++i)
    if (text[i] == '\n') ++l;
  // A character past the end of its line stops at the newline, so it never reaches into the next
  // line. A place inside a surrogate pair moves forward to the end of that character.
  for (std::size_t units = 0; units < character && i < text.size() && text[i] != '\n';) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    const std::size_t n = c < 0x80 ? 1 : c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : 2;
    units += utf8 ? n : (n == 4 ? 2 : 1);
    i += n;
  }
  return i;
}

// Computes the diagnostics from the stored text, so documents must hold the new text before this
// is called.
void publish(const std::string& uri, int version, bool utf8) {
  send({{"jsonrpc", "2.0"},
        {"method", "textDocument/publishDiagnostics"},
        {"params", {{"uri", uri}, {"version", version}, {"diagnostics", diagnostics_for(documents[uri], utf8)}}}});
}

// Runs on the main thread before the next message is read. The options are independent and can be
// combined, and what they send goes out in the order below, except that the flood runs alongside.
void after_initialized(const Options& o) {
  if (o.progress) {
    send({{"jsonrpc", "2.0"}, {"id", "progress-1"}, {"method", "window/workDoneProgress/create"},
          {"params", {{"token", "indexing"}}}});
    send({{"jsonrpc", "2.0"}, {"method", "$/progress"},
          {"params", {{"token", "indexing"}, {"value", {{"kind", "begin"}, {"title", "Indexing"}, {"percentage", 0}}}}}});
    // No "end" value follows, so the client's progress stays at 45 %.
    send({{"jsonrpc", "2.0"}, {"method", "$/progress"},
          {"params", {{"token", "indexing"}, {"value", {{"kind", "report"}, {"percentage", 45}}}}}});
  }
  if (!o.show_message.empty())
    send({{"jsonrpc", "2.0"}, {"method", "window/showMessage"}, {"params", {{"type", 2}, {"message", o.show_message}}}});
  if (o.ask_configuration)
    send({{"jsonrpc", "2.0"}, {"id", 7001}, {"method", "workspace/configuration"},
          {"params", {{"items", {{{"section", "rust-analyzer"}}}}}}});
  if (o.flood)
    std::thread([] {
      // Only the first round says "begin"; later ones report n % 100, so round 250 shows 50. The
      // thread captures nothing and is detached, and it runs until the process exits.
      for (int n = 0;; ++n) {
        send({{"jsonrpc", "2.0"}, {"method", "$/progress"},
              {"params", {{"token", "flood"}, {"value", {{"kind", n == 0 ? "begin" : "report"}, {"title", "Indexing"},
                                                         {"percentage", n % 100}}}}}});
        send({{"jsonrpc", "2.0"}, {"method", "window/logMessage"},
              {"params", {{"type", 4}, {"message", "indexed file " + std::to_string(n)}}}});
        std::this_thread::sleep_for(std::chrono::microseconds(200));
      }
    }).detach();
  if (o.malformed) {
    // The length of 5 matches "{oops" exactly, so the framing holds and only the JSON is bad.
    write_raw("Content-Length: 5\r\n\r\n{oops");                      // invalid JSON
    write_raw("Content-Type: text/plain\r\n\r\n");                   // no length
    write_raw("Content-Length: many\r\n\r\n");                       // unreadable length
    write_raw("Content-Length: 70000000\r\n\r\n");                   // over the limit, body follows
    // Exactly as many bytes as the header announced, so a client that skips the body by its length
    // lands on the next header.
    write_raw(std::string(70000000, 'x'));
    send({{"jsonrpc", "2.0"}, {"id", 4242}, {"result", nullptr}});   // an id never asked for
    send({{"jsonrpc", "2.0"}, {"method", "custom/unknown"}, {"params", Json::object()}});
    send({{"jsonrpc", "2.0"}, {"id", 7002}, {"method", "custom/unknownRequest"}, {"params", Json::object()}});
    // Comes last on purpose: a client that shows this message has got past all the frames above.
    send({{"jsonrpc", "2.0"}, {"method", "window/logMessage"}, {"params", {{"type", 3}, {"message", "still reading"}}}});
  }
}

}  // namespace

int main(int argc, char** argv) {
  // A write after the client has closed its end then fails instead of killing the process, and the
  // loop ends normally once standard input closes.
  std::signal(SIGPIPE, SIG_IGN);
  Options o;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    // Takes the following argument and moves i past it, so a value is not read as an option
    // itself. It gives "" when the option comes last; the numeric options need a number there, as
    // std::stoi throws without one.
    const auto next = [&]() -> std::string { return i + 1 < argc ? argv[++i] : ""; };
    if (a == "--record") o.record = next();
    else if (a == "--encoding") o.encoding = next();
    else if (a == "--sync") o.sync = std::stoi(next());
    else if (a == "--crash") o.crash = std::stoi(next());
    else if (a == "--silent") o.silent = true;
    else if (a == "--malformed") o.malformed = true;
    else if (a == "--progress") o.progress = true;
    else if (a == "--show-message") o.show_message = next();
    else if (a == "--ask-configuration") o.ask_configuration = true;
    else if (a == "--ignore-shutdown") o.ignore_shutdown = true;
    else if (a == "--flood") o.flood = true;
    else if (a == "--rename-also") o.rename_also.push_back(next());
    else if (a == "--completion-items") o.completion_items = std::stoi(next());
  }
  // Together with the shutdown and exit branches and the endless wait at the end, this leaves a
  // client only a harder signal, such as SIGKILL, to end the process.
  if (o.ignore_shutdown) std::signal(SIGTERM, SIG_IGN);
  std::cerr << "lsp_server: started" << std::endl;
  std::ofstream record;
  // Appending lets several runs with the same file, such as a restart after --crash, collect in
  // one record.
  if (!o.record.empty()) record.open(o.record, std::ios::app);
  // Chosen once for all position arithmetic; anything other than exactly "utf-8" counts in UTF-16
  // units.
  const bool utf8 = o.encoding == "utf-8";
  while (auto body = read_message()) {
    if (body->empty()) continue;
    // With exceptions turned off, invalid JSON gives a discarded value, which is tested below, and
    // the loop goes on.
    Json m = Json::parse(*body, nullptr, false);
    // Recording comes before the check for --silent, so a silent server still shows what it
    // received. The flush after each line lets a test read the file while the server runs.
    if (record.is_open()) {
      record << m.dump() << "\n";
      record.flush();
    }
    if (o.silent || m.is_discarded()) continue;
    const std::string method = m.value("method", "");
    if (method == "initialize") {
      send({{"jsonrpc", "2.0"},
            {"id", m["id"]},
            {"result",
             {{"capabilities",
               {{"positionEncoding", o.encoding},
                {"textDocumentSync", {{"openClose", true}, {"change", o.sync}, {"save", {{"includeText", false}}}}},
                {"hoverProvider", true},
                {"completionProvider", {{"triggerCharacters", {"."}}}},
                {"signatureHelpProvider", {{"triggerCharacters", {"(", ","}}}},
                {"renameProvider", true},
                {"codeActionProvider", true}}},
              {"serverInfo", {{"name", "scripted"}}}}}});
      // The initialize reply has already been flushed by send, so the client gets a complete
      // answer before the process ends.
      if (o.crash) {
        std::cerr << "lsp_server: crashing with " << *o.crash << std::endl;
        return *o.crash;
      }
    } else if (method == "initialized") {
      after_initialized(o);
    } else if (method == "textDocument/didOpen") {
      const Json& doc = m["params"]["textDocument"];
      documents[doc["uri"]] = doc["text"];
      publish(doc["uri"], doc["version"], utf8);
    } else if (method == "textDocument/didChange") {
      const std::string uri = m["params"]["textDocument"]["uri"];
      // A reference into the map, so the edits below change the stored document that publish then
      // reads.
      std::string& text = documents[uri];
      // Changes apply in order, and each range refers to the text left by the one before. With
      // "ab", after inserting "x" at 0:0, position 0:1 is the "a".
      for (const Json& change : m["params"]["contentChanges"]) {
        if (!change.contains("range")) {
          text = change["text"];
          continue;
        }
        // Both offsets are taken before the replace, since both ends of the range refer to the
        // text as it stood before this change.
        const std::size_t from = offset_of(text, change["range"]["start"], utf8);
        const std::size_t to = offset_of(text, change["range"]["end"], utf8);
        text.replace(from, to - from, change["text"].get<std::string>());
      }
      publish(uri, m["params"]["textDocument"]["version"], utf8);
    } else if (method == "textDocument/hover") {
      const Json& p = m["params"]["position"];
      send({{"jsonrpc", "2.0"}, {"id", m["id"]},
            {"result", {{"contents", "hover " + std::to_string(p["line"].get<int>()) + ":" +
                                         std::to_string(p["character"].get<int>())}}}});
    } else if (method == "textDocument/completion") {
      const std::string& text = documents[m["params"]["textDocument"]["uri"]];
      const Json& p = m["params"]["position"];
      // From here start walks back over the word being typed, so that accepting an item replaces
      // it. For "  bli" with the caret at 5, start becomes 2.
      const std::size_t at = offset_of(text, p, utf8);
      std::size_t start = at;
      while (start > 0 && (std::isalnum(static_cast<unsigned char>(text[start - 1])) || text[start - 1] == '_')) --start;
      // Subtracting bytes from a character count works because the word is ASCII, where a byte is
      // one unit in both encodings. The word holds no newline, so both ends share a line.
      const Json word = {{"start", {{"line", p["line"]}, {"character", p["character"].get<std::size_t>() - (at - start)}}},
                         {"end", p}};
      // Both items replace the typed word. The protocol orders an item without sortText by its
      // label, so "b" puts Delay ahead of "blink_led". The empty range at 0:0 makes the import an
      // insertion.
      Json items = Json::array(
          {{{"label", "blink_led"}, {"kind", 3}, {"detail", "fn(u32, u32)"}, {"insertTextFormat", 2},
            {"textEdit", {{"range", word}, {"newText", "blink_led($0)"}}}},
           {{"label", "Delay"}, {"kind", 7}, {"sortText", "b"},
            {"textEdit", {{"range", word}, {"newText", "Delay"}}},
            {"additionalTextEdits",
             {{{"range", {{"start", {{"line", 0}, {"character", 0}}}, {"end", {{"line", 0}, {"character", 0}}}}},
               {"newText", "use board::Delay;\n"}}}}}});
      // These items have no textEdit, so the client itself decides which text the label replaces.
      for (int k = 0; k < o.completion_items; ++k)
        items.push_back({{"label", "blink_item_" + std::to_string(k)}, {"kind", 6}, {"detail", "u32"}});
      send({{"jsonrpc", "2.0"}, {"id", m["id"]}, {"result", {{"isIncomplete", false}, {"items", items}}}});
    } else if (method == "textDocument/signatureHelp") {
      const std::string& text = documents[m["params"]["textDocument"]["uri"]];
      const std::size_t at = offset_of(text, m["params"]["position"], utf8);
      // Looks back from the place for the nearest opening parenthesis. For "f(a, b" with the caret
      // at the end, open is 1 and one comma follows, which makes the second parameter active.
      const std::size_t open = text.rfind('(', at);
      int commas = 0;
      // Without a parenthesis the loop starts at its own end, so the count stays 0.
      for (std::size_t i = open == std::string::npos ? at : open; i < at; ++i) commas += text[i] == ',';
      // The two parameters use the two label forms the protocol allows. The first is a pair of
      // offsets into the signature, where 10 to 20 covers "times: u32", and the second is the text
      // itself.
      send({{"jsonrpc", "2.0"}, {"id", m["id"]},
            {"result", {{"signatures", {{{"label", "blink_led(times: u32, on_ms: u32)"},
                                         {"parameters", {{{"label", {10, 20}}}, {{"label", "on_ms: u32"}}}}}}},
                        {"activeParameter", commas}}}});
    } else if (method == "textDocument/rename") {
      const std::string uri = m["params"]["textDocument"]["uri"];
      const std::string& text = documents[uri];
      // b and e start at the same place and move apart to the ends of the word, so the caret may
      // stand inside it or at either edge.
      std::size_t b = offset_of(text, m["params"]["position"], utf8), e = b;
      const auto word_char = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; };
      while (b > 0 && word_char(text[b - 1])) --b;
      while (e < text.size() && word_char(text[e])) ++e;
      const std::string old_name = text.substr(b, e - b);
      // Every whole word `old_name` of `body`, as edits (ASCII texts).
      const auto edits_in = [&](const std::string& body) {
        Json edits = Json::array();
        std::size_t line = 0, col = 0;
        for (std::size_t i = 0; i < body.size(); ++i) {
          // The characters on both sides must not belong to a word, so renaming "led" leaves
          // "blink_led" alone. A match at the very start or end of the text has no neighbour there
          // and counts.
          if (body.compare(i, old_name.size(), old_name) == 0 && (i == 0 || !word_char(body[i - 1])) &&
              (i + old_name.size() >= body.size() || !word_char(body[i + old_name.size()])))
            edits.push_back({{"range", {{"start", {{"line", line}, {"character", col}}},
                                        {"end", {{"line", line}, {"character", col + old_name.size()}}}}},
                             {"newText", m["params"]["newName"]}});
          if (body[i] == '\n') {
            ++line;
            col = 0;
          } else {
            ++col;
          }
        }
        return edits;
      };
      Json changes = {{uri, edits_in(text)}};
      // These texts come from disk, not from documents, so unsaved edits in them are not seen. A
      // file that cannot be read gives an empty list of edits. The paths should be absolute to
      // form proper file URIs.
      for (const std::string& file : o.rename_also) {
        std::ifstream in(file);
        const std::string body((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        changes["file://" + file] = edits_in(body);
      }
      send({{"jsonrpc", "2.0"}, {"id", m["id"]}, {"result", {{"changes", changes}}}});
    } else if (method == "textDocument/codeAction") {
      const std::string uri = m["params"]["textDocument"]["uri"];
      Json actions = Json::array();
      // Works only from the diagnostics the client sends back, without searching the document. The
      // message must equal the one diagnostics_for writes; when none match, the result is an empty
      // array.
      for (const Json& d : m["params"]["context"]["diagnostics"])
        if (d.value("message", "") == "found ERROR")
          actions.push_back({{"title", "Replace ERROR with OK"}, {"kind", "quickfix"}, {"isPreferred", true},
                             {"diagnostics", {d}},
                             {"edit", {{"changes", {{uri, {{{"range", d["range"]}, {"newText", "OK"}}}}}}}}});
      send({{"jsonrpc", "2.0"}, {"id", m["id"]}, {"result", actions}});
    } else if (method == "shutdown") {
      // Only answers; the process keeps reading until exit arrives or the input ends.
      if (!o.ignore_shutdown) send({{"jsonrpc", "2.0"}, {"id", m["id"]}, {"result", nullptr}});
    } else if (method == "exit") {
      if (!o.ignore_shutdown) return 0;
    } else if (m.contains("id") && !method.empty()) {
      // Only unknown requests get this error. A notification has no id, and the client's replies
      // to this server's own requests have no method, so both pass without an answer.
      send({{"jsonrpc", "2.0"}, {"id", m["id"]}, {"error", {{"code", -32601}, {"message", "unknown " + method}}}});
    }
  }
  // Reached when standard input ends. pause returns after a handled signal, so the loop goes back
  // to waiting, and closing the pipes does not end the process.
  if (o.ignore_shutdown)
    for (;;) pause();
  return 0;
}
