// Small X11 helper for the whole-program tests: waits for a top-level
// window by name, asks it to close the way a window manager would, writes a
// screenshot of the root window as a PPM file, and sends pointer and key
// input through the XTest extension.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/XKBlib.h>
#include <X11/extensions/XTest.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "x11_windows.hpp"

namespace {

using x11::find_window;

Window wait_window(Display* d, const char* name, double seconds) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (std::chrono::steady_clock::now() < deadline) {
    if (Window w = find_window(d, DefaultRootWindow(d), name)) return w;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return 0;
}

int close_window(Display* d, Window w) {
  XEvent ev{};
  ev.xclient.type = ClientMessage;
  ev.xclient.window = w;
  ev.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
  ev.xclient.format = 32;
  ev.xclient.data.l[0] = static_cast<long>(XInternAtom(d, "WM_DELETE_WINDOW", False));
  ev.xclient.data.l[1] = CurrentTime;
  XSendEvent(d, w, False, NoEventMask, &ev);
  XFlush(d);
  return 0;
}

int screenshot(Display* d, const char* path) {
  const Window root = DefaultRootWindow(d);
  XWindowAttributes attrs;
  XGetWindowAttributes(d, root, &attrs);
  XImage* image = XGetImage(d, root, 0, 0, attrs.width, attrs.height, AllPlanes, ZPixmap);
  if (!image) return 1;
  FILE* out = std::fopen(path, "wb");
  if (!out) return 1;
  std::fprintf(out, "P6\n%d %d\n255\n", attrs.width, attrs.height);
  for (int y = 0; y < attrs.height; ++y) {
    for (int x = 0; x < attrs.width; ++x) {
      const unsigned long p = XGetPixel(image, x, y);
      const unsigned char rgb[3] = {static_cast<unsigned char>((p & image->red_mask) >> 16),
                                    static_cast<unsigned char>((p & image->green_mask) >> 8),
                                    static_cast<unsigned char>(p & image->blue_mask)};
      std::fwrite(rgb, 1, 3, out);
    }
  }
  std::fclose(out);
  XDestroyImage(image);
  return 0;
}

// Input goes slowly enough for a program that draws a frame per event.
void settle(Display* d) {
  XSync(d, False);
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
}

// Button 1 is the left button, 3 the right one.
int click(Display* d, int x, int y, unsigned button = 1) {
  XTestFakeMotionEvent(d, -1, x, y, CurrentTime);
  settle(d);
  XTestFakeButtonEvent(d, button, True, CurrentTime);
  settle(d);
  XTestFakeButtonEvent(d, button, False, CurrentTime);
  settle(d);
  return 0;
}

// One key of the keyboard map, with Shift when the keysym sits on its
// shifted level, held together with `modifiers` (keysyms such as
// Control_L). Keysyms the map lacks are refused.
int key(Display* d, KeySym sym, const std::vector<KeySym>& modifiers = {}) {
  const KeyCode code = XKeysymToKeycode(d, sym);
  if (code == 0) return 1;
  std::vector<KeyCode> held;
  for (const KeySym modifier : modifiers) held.push_back(XKeysymToKeycode(d, modifier));
  const bool shift = XkbKeycodeToKeysym(d, code, 0, 0) != sym && XkbKeycodeToKeysym(d, code, 0, 1) == sym;
  if (shift) held.push_back(XKeysymToKeycode(d, XK_Shift_L));
  for (const KeyCode h : held) XTestFakeKeyEvent(d, h, True, CurrentTime);
  if (!held.empty()) settle(d);
  XTestFakeKeyEvent(d, code, True, CurrentTime);
  // A quick tap, shorter than a frame: the window must not lose it.
  settle(d);
  std::this_thread::sleep_for(std::chrono::milliseconds(2));
  XTestFakeKeyEvent(d, code, False, CurrentTime);
  for (const KeyCode h : held) XTestFakeKeyEvent(d, h, False, CurrentTime);
  settle(d);
  return 0;
}

// "ctrl+s", "ctrl+shift+Home" or a plain keysym name such as "Return".
int chord(Display* d, std::string spec) {
  static constexpr std::pair<const char*, KeySym> kModifiers[] = {
      {"ctrl+", XK_Control_L}, {"shift+", XK_Shift_L}, {"alt+", XK_Alt_L}};
  std::vector<KeySym> modifiers;
  for (bool found = true; found;) {
    found = false;
    for (const auto& [prefix, modifier] : kModifiers) {
      if (spec.rfind(prefix, 0) == 0 && spec.size() > std::strlen(prefix)) {
        modifiers.push_back(modifier);
        spec.erase(0, std::strlen(prefix));
        found = true;
      }
    }
  }
  const KeySym sym = XStringToKeysym(spec.c_str());
  return sym == NoSymbol ? 1 : key(d, sym, modifiers);
}

// Presses at (x1, y1), moves to (x2, y2) in small steps (each a frame's
// worth of pointer motion) and releases there.
int drag(Display* d, int x1, int y1, int x2, int y2) {
  XTestFakeMotionEvent(d, -1, x1, y1, CurrentTime);
  settle(d);
  XTestFakeButtonEvent(d, 1, True, CurrentTime);
  settle(d);
  constexpr int kSteps = 10;
  for (int i = 1; i <= kSteps; ++i) {
    XTestFakeMotionEvent(d, -1, x1 + (x2 - x1) * i / kSteps, y1 + (y2 - y1) * i / kSteps, CurrentTime);
    settle(d);
  }
  XTestFakeButtonEvent(d, 1, False, CurrentTime);
  settle(d);
  return 0;
}

// Without a window manager the request takes effect as asked.
int resize(Display* d, Window w, int width, int height) {
  XResizeWindow(d, w, static_cast<unsigned>(width), static_cast<unsigned>(height));
  XSync(d, False);
  return 0;
}

// Prints "WIDTH HEIGHT X Y" of the window, its place on the screen.
int geometry(Display* d, Window w) {
  XWindowAttributes attrs;
  if (!XGetWindowAttributes(d, w, &attrs)) return 1;
  int x = 0, y = 0;
  Window child = 0;
  XTranslateCoordinates(d, w, DefaultRootWindow(d), 0, 0, &x, &y, &child);
  std::printf("%d %d %d %d\n", attrs.width, attrs.height, x, y);
  return 0;
}

// Printable ASCII only: Latin-1 keysyms equal their character codes.
int type(Display* d, const char* text) {
  for (const char* p = text; *p; ++p) {
    const auto c = static_cast<unsigned char>(*p);
    if (c < 0x20 || c > 0x7E || key(d, c) != 0) return 1;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr,
                 "usage: x11_tool wait NAME SECONDS | close NAME | shot FILE.ppm | click X Y | rclick X Y | ctrlclick X Y | move X Y | type ASCII-TEXT"
                 " | key [ctrl+|shift+|alt+]KEYSYM-NAME | drag X1 Y1 X2 Y2 | resize NAME W H | geometry NAME\n");
    return 2;
  }
  Display* d = XOpenDisplay(nullptr);
  if (!d) {
    std::fprintf(stderr, "x11_tool: cannot open display\n");
    return 2;
  }
  const std::string verb = argv[1];
  int status = 1;
  if (verb == "wait") {
    status = wait_window(d, argv[2], argc > 3 ? std::stod(argv[3]) : 20.0) ? 0 : 1;
  } else if (verb == "close") {
    const Window w = find_window(d, DefaultRootWindow(d), argv[2]);
    status = w ? close_window(d, w) : 1;
  } else if (verb == "shot") {
    status = screenshot(d, argv[2]);
  } else if (verb == "click" && argc > 3) {
    status = click(d, std::stoi(argv[2]), std::stoi(argv[3]));
  } else if (verb == "ctrlclick" && argc > 3) {
    const KeyCode ctrl = XKeysymToKeycode(d, XK_Control_L);
    XTestFakeKeyEvent(d, ctrl, True, CurrentTime);
    settle(d);
    status = click(d, std::stoi(argv[2]), std::stoi(argv[3]));
    XTestFakeKeyEvent(d, ctrl, False, CurrentTime);
    settle(d);
  } else if (verb == "move" && argc > 3) {
    XTestFakeMotionEvent(d, -1, std::stoi(argv[2]), std::stoi(argv[3]), CurrentTime);
    settle(d);
    status = 0;
  } else if (verb == "rclick" && argc > 3) {
    status = click(d, std::stoi(argv[2]), std::stoi(argv[3]), 3);
  } else if (verb == "type") {
    status = type(d, argv[2]);
  } else if (verb == "key") {
    status = chord(d, argv[2]);
  } else if (verb == "drag" && argc > 5) {
    status = drag(d, std::stoi(argv[2]), std::stoi(argv[3]), std::stoi(argv[4]), std::stoi(argv[5]));
  } else if (verb == "resize" && argc > 4) {
    const Window w = find_window(d, DefaultRootWindow(d), argv[2]);
    status = w ? resize(d, w, std::stoi(argv[3]), std::stoi(argv[4])) : 1;
  } else if (verb == "geometry") {
    const Window w = find_window(d, DefaultRootWindow(d), argv[2]);
    status = w ? geometry(d, w) : 1;
  }
  XCloseDisplay(d);
  return status;
}
