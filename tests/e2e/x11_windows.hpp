#pragma once

#include <X11/Xlib.h>

#include <cstring>

namespace x11 {

// The first window under `w` (itself included) whose name is `name`, or 0.
inline Window find_window(Display* d, Window w, const char* name) {
  char* window_name = nullptr;
  if (XFetchName(d, w, &window_name) && window_name) {
    const bool match = std::strcmp(window_name, name) == 0;
    XFree(window_name);
    if (match) return w;
  }
  Window root = 0, parent = 0, *children = nullptr;
  unsigned int n = 0;
  Window found = 0;
  if (XQueryTree(d, w, &root, &parent, &children, &n)) {
    for (unsigned int i = 0; i < n && !found; ++i) found = find_window(d, children[i], name);
    if (children) XFree(children);
  }
  return found;
}

}  // namespace x11
