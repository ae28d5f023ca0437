/*
 * Runs blocking HTTP transfers on one reusable curl handle. Each request fills a Transfer, and
 * perform wires it to the header, body and progress callbacks, which record what arrived and may
 * stop the transfer. Afterwards perform reads the same Transfer to tell a deliberate stop from a
 * fault. A POST ends at the response head, while a GET hands each piece of the body to the caller.
 */
#include "codegen/http_client.hpp"

#include <curl/curl.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <exception>
#include <sstream>

namespace oak {
namespace {

// A function-local static is initialised once even when several threads arrive together.
void ensure_curl_initialised() {
  // The library wants one process-wide initialisation before any handle.
  static const CURLcode code = curl_global_init(CURL_GLOBAL_DEFAULT);
  (void)code;
}

struct SlistDeleter {
  void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
using HeaderList = std::unique_ptr<curl_slist, SlistDeleter>;

using Clock = std::chrono::steady_clock;

// What the callbacks of one transfer share with the code that started it.
struct Transfer {
  // Must be set for every transfer: on_progress and perform use it without a null check.
  const HttpLimits* limits = nullptr;
  bool stop_after_head = false;
  const std::function<void(std::string_view)>* on_piece = nullptr;
  long status_code = 0;
  bool head_arrived = false;
  // Holds what on_piece threw until perform can rethrow it.
  std::exception_ptr failure;
  // Any byte in either direction counts as activity.
  Clock::time_point last_activity = Clock::now();
  // The last upload count seen; a change in it is how sending shows up as activity.
  curl_off_t uploaded = 0;
  bool went_idle = false;
};

std::size_t on_header(char* data, std::size_t size, std::size_t count, void* user) {
  auto& transfer = *static_cast<Transfer*>(user);
  const std::size_t length = size * count;
  transfer.last_activity = Clock::now();
  const std::string_view line(data, length);
  if (line.starts_with("HTTP/")) {
    const std::size_t blank = line.find(' ');
    if (blank != std::string_view::npos) {
      const std::string_view code = line.substr(blank + 1);
      // Parsing stops at the first non-digit, so "200 OK" gives 200.
      std::from_chars(code.data(), code.data() + code.size(), transfer.status_code);
    }
  } else if (line == "\r\n" || line == "\n") {
    // An interim 1xx head is followed by the real one.
    if (transfer.status_code >= 100 && transfer.status_code < 200) return length;
    transfer.head_arrived = true;
    // A short count stops the transfer; head_arrived tells it from a fault.
    if (transfer.stop_after_head) return 0;
  }
  return length;
}

std::size_t on_body(char* data, std::size_t size, std::size_t count, void* user) {
  auto& transfer = *static_cast<Transfer*>(user);
  const std::size_t length = size * count;
  transfer.last_activity = Clock::now();
  if (!transfer.on_piece || length == 0) return length;
  try {
    (*transfer.on_piece)(std::string_view(data, length));
  } catch (...) {
    // Exceptions must not cross the C library; they are rethrown after it.
    transfer.failure = std::current_exception();
    return 0;
  }
  return length;
}

// Called about once a second while a transfer waits, and on every move.
int on_progress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t uploaded) {
  auto& transfer = *static_cast<Transfer*>(user);
  const auto& abort = transfer.limits->abort;
  // A nonzero return makes the library abandon the transfer.
  if (abort && abort->load()) return 1;
  const auto now = Clock::now();
  if (uploaded != transfer.uploaded) {
    transfer.uploaded = uploaded;
    transfer.last_activity = now;
  }
  const double idle_limit = transfer.limits->idle_timeout_seconds;
  // A limit of zero or less turns the idle check off. With a limit of 30, a transfer silent for 31
  // seconds is stopped.
  if (idle_limit > 0 && now - transfer.last_activity > std::chrono::duration<double>(idle_limit)) {
    transfer.went_idle = true;
    return 1;
  }
  return 0;
}

// A stream prints 30.0 as "30", where std::to_string would give "30.000000".
std::string seconds_text(double seconds) {
  std::ostringstream text;
  text << seconds;
  return text.str();
}

}  // namespace

struct HttpClient::Handle {
  Handle() : easy(curl_easy_init()) {}
  ~Handle() {
    if (easy) curl_easy_cleanup(easy);
  }
  // A copy would clean up the same curl handle twice.
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;

  // Runs one transfer configured by `configure` and reports its outcome.
  template <class Configure>
  Status perform(const std::string& url, Transfer& transfer, Configure&& configure) {
    if (!easy) return Error{"the HTTP client could not be created"};
    // Drops the options of the previous transfer, whose pointers may dangle by now, but keeps live
    // connections for reuse.
    curl_easy_reset(easy);
    // Cleared so that a message from an earlier transfer is not reported for this one.
    message[0] = '\0';
    curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
    curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, message);
    // Keeps the library from using signals for time-outs, which do not mix with threads.
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &on_header);
    curl_easy_setopt(easy, CURLOPT_HEADERDATA, &transfer);
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &on_body);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, &transfer);
    // Progress calls are off by default; without this neither abort nor the idle limit would work.
    curl_easy_setopt(easy, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(easy, CURLOPT_XFERINFOFUNCTION, &on_progress);
    curl_easy_setopt(easy, CURLOPT_XFERINFODATA, &transfer);
    const HttpLimits& limits = *transfer.limits;
    if (limits.connect_timeout_seconds > 0) {
      // At least 1 ms, because 0 selects the library's own default: 0.0004 s would round to 0.
      const auto ms = std::max(1L, std::lround(limits.connect_timeout_seconds * 1000));
      curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, ms);
    }
    configure(easy);

    const CURLcode code = curl_easy_perform(easy);
    // Comes first, since the stop it caused also shows as a write error.
    if (transfer.failure) std::rethrow_exception(transfer.failure);
    if (code == CURLE_OK) return Ok{};
    // The header callback's short count ends in this code, so here it means that the head was
    // received as wanted.
    if (code == CURLE_WRITE_ERROR && transfer.stop_after_head && transfer.head_arrived) return Ok{};
    // Checked before the general message, which would only say that a callback aborted.
    if (transfer.went_idle)
      return Error{"no data from the server for " + seconds_text(limits.idle_timeout_seconds) + " s"};
    return Error{message[0] != '\0' ? std::string(message) : std::string(curl_easy_strerror(code))};
  }

  CURL* easy;
  // Lives as long as the handle: the library may write to it until cleanup.
  char message[CURL_ERROR_SIZE] = {};
};

HttpClient::HttpClient(HttpLimits limits) : limits_(std::move(limits)) {
  // Has to precede the Handle, whose constructor already calls the library.
  ensure_curl_initialised();
  handle_ = std::make_unique<Handle>();
}

// Defined here, where Handle is a complete type that unique_ptr can delete.
HttpClient::~HttpClient() = default;

Status HttpClient::post_for_head(const std::string& url, std::string_view content_type,
                                 std::string_view body) {
  // "Expect:" only keeps the library from adding a header of its own.
  HeaderList headers(curl_slist_append(nullptr, ("Content-Type: " + std::string(content_type)).c_str()));
  // Appending to a non-empty list returns the same head, so headers still owns the whole list.
  if (!headers || !curl_slist_append(headers.get(), "Expect:"))
    return Error{"out of memory for the request headers"};

  Transfer transfer{.limits = &limits_, .stop_after_head = true};
  return handle_->perform(url, transfer, [&](CURL* easy) {
    curl_easy_setopt(easy, CURLOPT_POST, 1L);
    // The library keeps only the pointer; body and headers outlive the blocking perform call.
    curl_easy_setopt(easy, CURLOPT_POSTFIELDS, body.data());
    // The explicit size is needed because a string_view need not end in a NUL and may contain one.
    curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
    curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headers.get());
  });
}

// An exception thrown by on_piece reaches the caller through perform.
Status HttpClient::get_stream(const std::string& url,
                              const std::function<void(std::string_view)>& on_piece) {
  Transfer transfer{.limits = &limits_, .on_piece = &on_piece};
  Status result = handle_->perform(url, transfer, [](CURL* easy) { curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L); });
  if (!result && transfer.head_arrived) return Ok{};
  return result;
}

}  // namespace oak
