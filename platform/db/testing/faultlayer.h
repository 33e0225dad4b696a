#pragma once

// For tests only: a file layer beneath the database engine that makes its
// writes fail the way a full disk does, with the engine's own error, so
// the program's handling of it runs without filling a real disk.
namespace tonvista::db::testing {

enum class Fault {
    None,
    DiskFull, // every write to a database or journal file fails as on a full disk
};

// Puts the layer beneath every connection opened from now on (the engine's
// default file layer becomes ours, over the real one). Idempotent.
[[nodiscard]] bool installFaultLayer();

// From now on (also in open connections) the writes fail with this fault;
// Fault::None lets them through again. Any thread.
void injectFault(Fault fault);

} // namespace tonvista::db::testing
