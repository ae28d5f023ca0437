// Measures a real window from outside its process, on an X server (Xvfb):
//   first-pixels PIDFILE -- COMMAND...  starts COMMAND, prints the seconds
//       until its window first shows drawn pixels, writes its pid, leaves
//       it running
//   key-latency TITLE COUNT  types COUNT letters into the window titled
//       TITLE, one at a time, and prints the median, 90th percentile and
//       longest time in milliseconds from key press to changed pixels
// Drawing is seen through the DAMAGE extension, so nothing in the measured
// program has to cooperate.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xdamage.h>
#include <X11/extensions/XTest.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "x11_windows.hpp"

namespace {

using Clock = std::chrono::steady_clock;

struct DamageEvents {
  int event_base = 0;
  int error_base = 0;
};

// The next event, or nothing once `deadline` passes.
std::optional<XEvent> next_event(Display* d, Clock::time_point deadline) {
  while (!XPending(d)) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) return std::nullopt;
    pollfd p{ConnectionNumber(d), POLLIN, 0};
    poll(&p, 1, static_cast<int>(std::min<long long>(left, 50)));
  }
  XEvent e;
  XNextEvent(d, &e);
  return e;
}

// Whether anything but black shows: the server paints a new window black
// before its program draws into it. A sparse grid is enough.
bool drawn(Display* d, Window w) {
  XWindowAttributes a;
  if (!XGetWindowAttributes(d, w, &a) || a.map_state != IsViewable) return false;
  XImage* img = XGetImage(d, w, 0, 0, a.width, a.height, AllPlanes, ZPixmap);
  if (!img) return false;
  bool any = false;
  for (int y = 0; y < a.height && !any; y += 8)
    for (int x = 0; x < a.width && !any; x += 8) any = (XGetPixel(img, x, y) & 0xFFFFFF) != 0;
  XDestroyImage(img);
  return any;
}

int first_pixels(Display* d, const DamageEvents& damage, const char* pid_file, char** command) {
  XSelectInput(d, DefaultRootWindow(d), SubstructureNotifyMask);
  XSync(d, False);
  const auto started = Clock::now();
  const pid_t pid = fork();
  if (pid == 0) {
    // Our output carries the figure; the program's goes to our errors.
    dup2(STDERR_FILENO, STDOUT_FILENO);
    execvp(command[0], command);
    _exit(127);
  }
  std::ofstream(pid_file) << pid << "\n";
  const auto deadline = started + std::chrono::seconds(30);
  std::vector<Window> watched;
  while (const auto e = next_event(d, deadline)) {
    if (e->type == CreateNotify) {
      XDamageCreate(d, e->xcreatewindow.window, XDamageReportNonEmpty);
      watched.push_back(e->xcreatewindow.window);
    } else if (e->type == damage.event_base + XDamageNotify) {
      const auto* de = reinterpret_cast<const XDamageNotifyEvent*>(&*e);
      XDamageSubtract(d, de->damage, None, None);
      if (drawn(d, de->drawable)) {
        std::printf("%.4f\n", std::chrono::duration<double>(Clock::now() - started).count());
        return 0;
      }
    }
  }
  std::fprintf(stderr, "window_probe: no window drew within 30 s\n");
  return 1;
}

using x11::find_window;

// Drops damage events until the window has been still for `quiet`.
void settle(Display* d, const DamageEvents& damage, std::chrono::milliseconds quiet) {
  for (;;) {
    const auto e = next_event(d, Clock::now() + quiet);
    if (!e) return;
    if (e->type == damage.event_base + XDamageNotify)
      XDamageSubtract(d, reinterpret_cast<const XDamageNotifyEvent*>(&*e)->damage, None, None);
  }
}

int key_latency(Display* d, const DamageEvents& damage, const char* title, int count) {
  const Window w = find_window(d, DefaultRootWindow(d), title);
  if (!w) {
    std::fprintf(stderr, "window_probe: no window titled %s\n", title);
    return 1;
  }
  XDamageCreate(d, w, XDamageReportNonEmpty);
  std::vector<double> ms;
  for (int i = 0; i < count; ++i) {
    settle(d, damage, std::chrono::milliseconds(120));
    const KeyCode key = XKeysymToKeycode(d, XK_a + i % 26);
    const auto pressed = Clock::now();
    XTestFakeKeyEvent(d, key, True, CurrentTime);
    XFlush(d);
    bool seen = false;
    while (const auto e = next_event(d, pressed + std::chrono::seconds(5))) {
      if (e->type != damage.event_base + XDamageNotify) continue;
      ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - pressed).count());
      XDamageSubtract(d, reinterpret_cast<const XDamageNotifyEvent*>(&*e)->damage, None, None);
      seen = true;
      break;
    }
    XTestFakeKeyEvent(d, key, False, CurrentTime);
    XFlush(d);
    if (!seen) {
      std::fprintf(stderr, "window_probe: key %d changed nothing within 5 s\n", i);
      return 1;
    }
  }
  std::sort(ms.begin(), ms.end());
  std::printf("%.2f %.2f %.2f\n", ms[ms.size() / 2], ms[ms.size() * 9 / 10], ms.back());
  return 0;
}

int usage() {
  std::fprintf(stderr,
               "usage: window_probe first-pixels PIDFILE -- COMMAND...\n"
               "       window_probe key-latency TITLE COUNT\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return usage();
  Display* d = XOpenDisplay(nullptr);
  if (!d) {
    std::fprintf(stderr, "window_probe: cannot open the display\n");
    return 1;
  }
  // Windows may vanish, or be input-only, between being seen and being
  // watched; such errors concern nothing measured.
  XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
  DamageEvents damage;
  if (!XDamageQueryExtension(d, &damage.event_base, &damage.error_base)) {
    std::fprintf(stderr, "window_probe: the X server has no DAMAGE extension\n");
    return 1;
  }
  const std::string verb = argv[1];
  if (verb == "first-pixels" && argc > 4 && std::strcmp(argv[3], "--") == 0)
    return first_pixels(d, damage, argv[2], argv + 4);
  if (verb == "key-latency" && argc == 4) return key_latency(d, damage, argv[2], std::stoi(argv[3]));
  return usage();
}
