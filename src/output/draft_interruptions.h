#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>

#include "common/file.h"
#include "output/draft_rules.h"

// What an interruption of the tool undoes while an output's draft is open,
// kept for the handler of the ending signals (common/ending_signals.h) in
// lock-free atomics, and carried out by it, the same on every system: the
// system's own calls it makes are system_io's writeAll and the draft's
// cutOnInterruption and removeOnInterruption (draft_file.h).

namespace tilesift {

// What an interruption of the tool undoes before the tool ends (see
// undoOnInterruption): it removes `name`, or it writes the `size` bytes at
// `bytes` back at the start of `file` and cuts it to `length`. What it
// points to stays in place until it is watched anew or no longer.
struct InterruptionCleanup {
    Undo undo = Undo::nothing;
    const std::filesystem::path::value_type* name = nullptr;
    const File* file = nullptr;
    const char* bytes = nullptr;
    std::size_t size = 0;
    std::uint64_t length = 0;
};

// Until stopWatchingInterruptions (or the next call), the ways to end the
// tool that it can catch (SIGINT, SIGTERM, SIGHUP and SIGQUIT; on Windows
// Ctrl-C, Ctrl-Break and closing the console window) carry out `cleanup`
// before the tool ends as it would have. Called while interruptions are
// held.
void watchInterruptions(const InterruptionCleanup& cleanup);
void stopWatchingInterruptions();

// Between the two, an interruption waits, so that it never meets a step
// half done (a name given but not yet watched, a write into a report being
// put back). Not nested.
void holdInterruptions();
void releaseInterruptions();

// What an interruption does before the tool ends, in its handler: the
// cleanup watched, or nothing where none is. A test calls it as the
// interruption would.
void undoInterruptedDraft(int signal);

}  // namespace tilesift
