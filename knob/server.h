#pragma once

// The library's in-process server state: live instances and server locks,
// which together decide whether a host may unload the library.

namespace Rundial::Server {

void instanceCreated();
void instanceDestroyed();
void lock(bool on);
[[nodiscard]] bool canUnload();

} // namespace Rundial::Server
