/*
 * Runs HTTP requests over libcurl's multi interface, splitting each into a head that open() waits
 * for and a body that read_body() fetches later. Every started request lives in an Exchange held
 * until the session ends, and the id in its reply is its index in that list. Both calls pump
 * libcurl through drive() on the calling thread; the callbacks record what arrives in the
 * Exchange, and drive() looks at it after each round. A body that arrives before anyone reads it
 * pauses its transfer, so open() must come first and no bytes are lost in between.
 */
#include "codegen/http_session.hpp"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <optional>
#include <charconv>
#include <chrono>
#include <cmath>
#include <exception>
#include <sstream>
#include <utility>

namespace oak {
namespace {

using Clock = std::chrono::steady_clock;

// How often a waiting call looks at the stop flag and the idle clock.
constexpr int kPollMilliseconds = 40;

// A function-local static is initialised once even when several threads get here together, so
// later sessions skip the call.
void ensure_curl_initialised() {
  // The library wants one process-wide initialisation before any handle.
  static const CURLcode code = curl_global_init(CURL_GLOBAL_DEFAULT);
  (void)code;
}

class HttpCategory : public std::error_category {
 public:
  const char* name() const noexcept override { return "http"; }
  std::string message(int value) const override {
    switch (static_cast<HttpErrc>(value)) {
      case HttpErrc::transport: return "transfer failed";
      case HttpErrc::idle: return "no data from the server";
      case HttpErrc::stopped: return "stopped";
      case HttpErrc::refused_piece: return "reading stopped";
      case HttpErrc::deadline: return "out of time";
    }
    return "unknown";
  }
};

// Stream formatting drops trailing zeros: 120.0 gives "120" and 2.5 gives "2.5", where
// std::to_string would give "120.000000".
std::string seconds_text(double seconds) {
  std::ostringstream text;
  text << seconds;
  return text.str();
}

std::string_view trimmed_line_end(std::string_view text) {
  while (!text.empty() && (text.back() == '\r' || text.back() == '\n')) text.remove_suffix(1);
  return text;
}

// The value of a header line "Name: value" when its name is `name` (any case).
std::optional<std::string_view> header_value(std::string_view line, std::string_view name) {
  // The length test comes first, so the colon lookup and the loop below stay inside `line`.
  if (line.size() <= name.size() || line[name.size()] != ':') return std::nullopt;
  // Only the line's letters are lowered, so `name` must be passed in lower case.
  for (std::size_t i = 0; i < name.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(line[i])) != name[i]) return std::nullopt;
  std::string_view value = trimmed_line_end(line.substr(name.size() + 1));
  while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) value.remove_prefix(1);
  return value;
}

// The most the transfer library keeps of one header line.
constexpr std::string_view kHeaderLimit = "100 KB";

}  // namespace

// Error codes compare equal only when they refer to the same category object, so there is one
// instance for the whole process.
const std::error_category& http_category() {
  static const HttpCategory category;
  return category;
}

std::error_code make_error_code(HttpErrc e) { return {static_cast<int>(e), http_category()}; }

struct HttpSession::Multi {
  Multi() : handle(curl_multi_init()) {}
  ~Multi() {
    if (handle) curl_multi_cleanup(handle);
  }
  Multi(const Multi&) = delete;
  Multi& operator=(const Multi&) = delete;
  CURLM* handle;
};

// One request and its reply, alive until the session ends.
struct HttpSession::Exchange {
  // The easy handle goes first because it still refers to the header list.
  ~Exchange() {
    if (easy) curl_easy_cleanup(easy);
    if (headers) curl_slist_free_all(headers);
  }

  HttpRequest request;
  CURL* easy = nullptr;
  curl_slist* headers = nullptr;
  HttpReply reply;
  bool head_done = false;
  bool finished = false;
  CURLcode result = CURLE_OK;
  // Until a reader asks for the body, its bytes pause the transfer.
  const std::function<bool(std::string_view)>* on_piece = nullptr;
  // Tells a reader that had enough from a broken transfer; libcurl ends both with an error result.
  bool refused = false;
  std::exception_ptr failure;
  Clock::time_point last_activity = Clock::now();
  // The library may write here until the handle is cleaned up.
  char message[CURL_ERROR_SIZE] = {};

  static std::size_t on_header(char* data, std::size_t size, std::size_t count, void* user) {
    auto& x = *static_cast<Exchange*>(user);
    const std::size_t length = size * count;
    x.last_activity = Clock::now();
    const std::string_view line(data, length);
    if (line.starts_with("HTTP/")) {
      // "HTTP/1.1 404 Not Found": a new head (after an interim 1xx) starts afresh.
      const std::string_view rest = trimmed_line_end(line.substr(std::min(line.size(), line.find(' ') + 1)));
      // For "HTTP/1.1 404 Not Found", `rest` is "404 Not Found": the number parses to 404 and what
      // follows becomes the reason "Not Found". A line without a space or number gives status 0.
      long status = 0;
      const auto [end, ec] = std::from_chars(rest.data(), rest.data() + rest.size(), status);
      x.reply.status = ec == std::errc() ? status : 0;
      const std::string_view reason = rest.substr(static_cast<std::size_t>(end - rest.data()));
      x.reply.reason = std::string(reason.substr(std::min(reason.size(), reason.find_first_not_of(' '))));
      x.reply.location.clear();
    } else if (const auto location = header_value(line, "location")) {
      x.reply.location = std::string(*location);
    } else if (trimmed_line_end(line).empty() && !(x.reply.status >= 100 && x.reply.status < 200)) {
      // The blank line after an interim 1xx head does not count, so open() keeps waiting for the
      // final one.
      x.head_done = true;
    }
    return length;
  }

  static std::size_t on_body(char* data, std::size_t size, std::size_t count, void* user) {
    auto& x = *static_cast<Exchange*>(user);
    const std::size_t length = size * count;
    // libcurl keeps the refused bytes and delivers them again once read_body() unpauses the
    // transfer.
    if (!x.on_piece) return CURL_WRITEFUNC_PAUSE;
    x.last_activity = Clock::now();
    try {
      if ((*x.on_piece)(std::string_view(data, length))) return length;
      x.refused = true;
    } catch (...) {
      // Exceptions must not cross the C library; they are rethrown after it.
      x.failure = std::current_exception();
    }
    // Taking fewer bytes than offered makes libcurl abort the transfer; `refused` or `failure`
    // holds the reason.
    return 0;
  }
};

HttpSession::HttpSession(HttpLimits limits) : limits_(std::move(limits)) {
  ensure_curl_initialised();
  multi_ = std::make_unique<Multi>();
}

HttpSession::~HttpSession() {
  // Removing a transfer closes its connection, read or not.
  for (const auto& x : exchanges_)
    if (x->easy && multi_->handle) curl_multi_remove_handle(multi_->handle, x->easy);
}

// Pumps all of the session's transfers until `done` holds or `x` ends. Ok therefore does not mean
// the transfer succeeded: callers must still look at x.result.
Status HttpSession::drive(Exchange& x, const std::function<bool()>& done) {
  for (;;) {
    int running = 0;
    const CURLMcode code = curl_multi_perform(multi_->handle, &running);
    if (code != CURLM_OK) return Error{curl_multi_strerror(code), HttpErrc::transport};
    int queued = 0;
    while (CURLMsg* msg = curl_multi_info_read(multi_->handle, &queued)) {
      if (msg->msg != CURLMSG_DONE) continue;
      // Another exchange may finish while this call waits for `x`, so its result is stored now;
      // libcurl reports each completion once.
      for (const auto& other : exchanges_) {
        if (other->easy != msg->easy_handle) continue;
        other->finished = true;
        other->result = msg->data.result;
      }
    }
    if (x.failure) std::rethrow_exception(std::exchange(x.failure, nullptr));
    // Tested before the stop flag and the time limits, so a transfer that has just completed is
    // not reported as stopped or late.
    if (done() || x.finished) return Ok{};
    if (limits_.stop_requested && limits_.stop_requested()) return Error{"stopped", HttpErrc::stopped};
    // Counted from started_, not from this call, so successive calls share one allowance; zero or
    // less turns it off.
    const double deadline = limits_.deadline_seconds;
    if (deadline > 0 && Clock::now() - started_ > std::chrono::duration<double>(deadline))
      return Error{seconds_text(deadline) + " s", HttpErrc::deadline};
    const double idle = limits_.idle_timeout_seconds;
    if (idle > 0 && Clock::now() - x.last_activity > std::chrono::duration<double>(idle))
      return Error{"no data from the server for " + seconds_text(idle) + " s", HttpErrc::idle};
    // Returns early on socket activity, otherwise after 40 ms, which bounds how long a stop
    // request waits here.
    curl_multi_poll(multi_->handle, nullptr, 0, kPollMilliseconds, nullptr);
  }
}

namespace {

Error transfer_error(const char* message, CURLcode code) {
  return Error{message[0] != '\0' ? std::string(message) : std::string(curl_easy_strerror(code)),
               HttpErrc::transport};
}

}  // namespace

Result<HttpReply> HttpSession::open(HttpRequest request) {
  if (!multi_->handle) return Error{"the HTTP client could not be created", HttpErrc::transport};
  auto owned = std::make_unique<Exchange>();
  Exchange& x = *owned;
  // libcurl does not copy the POST body, so the request has to live as long as its handle.
  x.request = std::move(request);
  x.easy = curl_easy_init();
  if (!x.easy) return Error{"the HTTP client could not be created", HttpErrc::transport};
  x.reply.id = exchanges_.size();

  for (const std::string& header : x.request.headers) x.headers = curl_slist_append(x.headers, header.c_str());
  // "Expect:" only keeps the library from adding a header of its own.
  if (x.request.method == "POST") x.headers = curl_slist_append(x.headers, "Expect:");

  CURL* easy = x.easy;
  curl_easy_setopt(easy, CURLOPT_URL, x.request.url.c_str());
  curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, x.message);
  curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &Exchange::on_header);
  curl_easy_setopt(easy, CURLOPT_HEADERDATA, &x);
  curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &Exchange::on_body);
  curl_easy_setopt(easy, CURLOPT_WRITEDATA, &x);
  if (x.headers) curl_easy_setopt(easy, CURLOPT_HTTPHEADER, x.headers);
  if (x.request.method == "POST") {
    curl_easy_setopt(easy, CURLOPT_POST, 1L);
    curl_easy_setopt(easy, CURLOPT_POSTFIELDS, x.request.body.data());
    // The explicit size lets the body contain zero bytes; libcurl would otherwise measure it with
    // strlen.
    curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(x.request.body.size()));
  } else {
    curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L);
  }
  if (limits_.connect_timeout_seconds > 0) {
    // 2.5 s becomes 2500 ms. A tiny value such as 0.0001 s would round to 0, which libcurl takes
    // as its default time-out, hence the minimum of 1.
    const auto ms = std::max(1L, std::lround(limits_.connect_timeout_seconds * 1000));
    curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, ms);
  }
  if (curl_multi_add_handle(multi_->handle, easy) != CURLM_OK)
    return Error{"the HTTP client could not start the request", HttpErrc::transport};
  // Moving the unique_ptr leaves the Exchange where it is, so `x` and the pointers given to
  // libcurl stay valid. It must be listed before drive() runs, which finds finished transfers
  // through this list.
  exchanges_.push_back(std::move(owned));

  x.last_activity = Clock::now();
  if (Status driven = drive(x, [&] { return x.head_done; }); !driven) return driven.error();
  // Any complete head counts as success, error statuses such as 404 included; judging the status
  // is up to the caller.
  if (x.head_done) return x.reply;
  // The library's own word for a header past its limit is "Out of memory".
  if (x.result == CURLE_OUT_OF_MEMORY)
    return Error{"the model server sent a header larger than " + std::string(kHeaderLimit), HttpErrc::transport};
  // A transfer that ended without error but brought no head would otherwise be described as "No
  // error".
  return transfer_error(x.message, x.result == CURLE_OK ? CURLE_GOT_NOTHING : x.result);
}

Status HttpSession::read_body(const HttpReply& reply, const std::function<bool(std::string_view)>& on_piece) {
  if (reply.id >= exchanges_.size()) return Error{"no such reply", HttpErrc::transport};
  Exchange& x = *exchanges_[reply.id];
  x.on_piece = &on_piece;
  // Restarts the idle clock, so time the caller spent between open() and this call does not count
  // as silence.
  x.last_activity = Clock::now();
  // Bytes held back while the reply was unread come first, maybe from here.
  curl_easy_pause(x.easy, CURLPAUSE_CONT);
  Status driven = drive(x, [] { return false; });
  // The callback belongs to the caller. If drive() gave up early, the transfer is still
  // registered, and a later drive() then pauses it instead of calling a dead function.
  x.on_piece = nullptr;
  if (!driven) return driven;
  if (x.refused) return Error{"reading stopped", HttpErrc::refused_piece};
  if (x.result != CURLE_OK) return transfer_error(x.message, x.result);
  return Ok{};
}

Result<std::string> HttpSession::read_body_text(const HttpReply& reply, std::size_t max_bytes) {
  std::string text;
  const Status read = read_body(reply, [&](std::string_view piece) {
    // With max_bytes 10 and pieces of 6 and 7 bytes, the second adds 4 and the full text then
    // refuses more.
    text.append(piece.substr(0, max_bytes - text.size()));
    return text.size() < max_bytes;
  });
  // A refusal here only means the limit was reached, so the shortened text is returned as a
  // success.
  if (!read && read.error().code != make_error_code(HttpErrc::refused_piece)) return read.error();
  return text;
}

}  // namespace oak
