#pragma once

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <cstring>

namespace x11 {

// Whether the window's title is `name`. WM_NAME is read as Latin-1 text;
// a title outside Latin-1 (such as "● OAKBENCH" while edits are unsaved) is
// stored there as compound text, which XFetchName does not return, so the
// UTF-8 _NET_WM_NAME that toolkits set beside it is compared as well.
inline bool has_name(Display* d, Window w, const char* name) {
  char* window_name = nullptr;
  if (XFetchName(d, w, &window_name) && window_name) {
    const bool match = std::strcmp(window_name, name) == 0;
    XFree(window_name);
    if (match) return true;
  }
  Atom type = None;
  int format = 0;
  unsigned long count = 0, remaining = 0;
  unsigned char* data = nullptr;
  if (XGetWindowProperty(d, w, XInternAtom(d, "_NET_WM_NAME", False), 0, 1024, False,
                         XInternAtom(d, "UTF8_STRING", False), &type, &format, &count, &remaining, &data) != Success)
    return false;
  const bool match = data && format == 8 && count == std::strlen(name) && std::memcmp(data, name, count) == 0;
  if (data) XFree(data);
  return match;
}

// The first window under `w` (itself included) whose title is `name`, or 0.
inline Window find_window(Display* d, Window w, const char* name) {
  if (has_name(d, w, name)) return w;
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
