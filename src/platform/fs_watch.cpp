/*
 * Picks inotify on Linux when it can be created, else polls every 250 ms.
 */
#include "platform/fs_watch.hpp"

namespace oak::platform {

std::unique_ptr<FsWatch> FsWatch::create(Events events) {
#if defined(__linux__)
  if (auto watch = create_inotify(events)) return watch;
#endif
  return create_polling(std::chrono::milliseconds(250));
}

}  // namespace oak::platform
