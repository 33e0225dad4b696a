#pragma once

// For tests only: a file layer beneath the database engine that makes its
// writes fail the way a full disk does, with the engine's own error, so
// the program's handling of it runs without filling a real disk; or holds
// them, so a test acts while a writer is provably in the middle.

#include <functional>

namespace tonvista::db::testing {

enum class Fault {
    None,
    DiskFull, // every write to a database or journal file fails as on a full disk
    Hold,     // every such write (not the engine's temporary files) waits until the fault
              // changes, then acts by the new one
    // The first write to a database file (not a journal) goes through, then
    // every write waits as for Hold: a commit stopped with the file half
    // written.
    HoldCommit,
};

// Called once per injectFault(), on the writing thread, when a write is
// first held. Set it before the fault.
void onFirstHeldWrite(std::function<void()> notify);

// Puts the layer beneath every connection opened from now on (the engine's
// default file layer becomes ours, over the real one). Idempotent.
[[nodiscard]] bool installFaultLayer();

// From now on (also in open connections) the writes fail with this fault;
// Fault::None lets them through again. Any thread; a held write goes on by
// the fault given here.
void injectFault(Fault fault);

} // namespace tonvista::db::testing
