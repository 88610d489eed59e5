#pragma once

// A started program stopped on its way, at the exit of one of its system
// calls, so that a test can change something at that very moment (cut a
// file short, send a signal) and then let the program go on. The program is
// started traced (RunLimits::traced) and StartedProgram::runUntilSystemCall
// runs it under ptrace to the call that a test picks with the functions
// here. The calls are read as x86-64 Linux makes them; elsewhere
// tracingUnavailable says why not, and the tests that need it are skipped.
//
// A call can also be made to fail: one already made, at its exit, by
// failCall (what it did stays done); one not to be made at all, at its
// entry, by a SystemCallRefusal.

#include <sys/resource.h>
#include <sys/types.h>

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace tilesift::test {

// Why programs cannot be stopped at a system call here (another
// architecture, or ptrace not allowed, as in some containers); empty when
// they can.
std::string tracingUnavailable();

// A system call of a traced program, at its exit.
struct SystemCallExit {
    pid_t program = -1;
    long number = -1;  // as on x86-64 (SYS_openat, ...)
    std::array<std::uint64_t, 6> arguments{};
    std::int64_t result = 0;  // a negative errno when the call failed
};

// The null-terminated text at `address` in the program's memory, such as a
// path handed to a call, up to 4096 bytes.
std::string textAt(pid_t program, std::uint64_t address);

// What the program's open descriptor `descriptor` names, as /proc shows it:
// the file's path, or "" when it has none.
std::string fileOfDescriptor(pid_t program, std::int64_t descriptor);

// Whether the call made a new file (opened with O_CREAT | O_EXCL) whose
// path ends in `end`.
bool createdFileEndingIn(const SystemCallExit& call, std::string_view end);

// Whether the call made a file without a name (opened with O_TMPFILE) in a
// folder whose path ends in `end`.
bool createdUnnamedFileIn(const SystemCallExit& call, std::string_view end);

// Whether the call opened a file whose path ends in `end`, whatever its
// flags.
bool openedFileEndingIn(const SystemCallExit& call, std::string_view end);

// Whether the call gave an open file a name (a link to it, through /proc or
// to the descriptor itself) that ends in `end`.
bool namedFileEndingIn(const SystemCallExit& call, std::string_view end);

// Whether the call gave an open file a name that ends in `end` by its
// descriptor alone (linkat with AT_EMPTY_PATH), not through /proc.
bool namedByDescriptorEndingIn(const SystemCallExit& call, std::string_view end);

// Whether the call read from an open file whose path ends in `end`.
bool readFromFileEndingIn(const SystemCallExit& call, std::string_view end);

// Whether the call took a lock (flock, or a lock of fcntl) of an open file
// whose path ends in `end`.
bool lockedFileEndingIn(const SystemCallExit& call, std::string_view end);

// Whether the call tried to take a lock without waiting (flock with
// LOCK_NB, fcntl's F_SETLK or F_OFD_SETLK) of an open file whose path ends
// in `end`, and was refused because another holds it.
bool refusedLockOfFileEndingIn(const SystemCallExit& call, std::string_view end);

// Whether the call wrote to an open file whose path ends in `end`.
bool wroteToFileEndingIn(const SystemCallExit& call, std::string_view end);

// Makes the call, at its exit, seem to the program to have failed with
// the error number `error`: its result becomes -error. What the call did
// stays done (a file opened stays open, unknown to the program; a
// descriptor closed stays closed, as after a close that reports EIO).
// True when it did.
bool failCall(const SystemCallExit& call, int error);

// When the call made a file without a name, makes it fail instead, as on a
// file system that has no such files (EOPNOTSUPP), so that the program
// takes its other way: true when it did. The file made stays open in the
// program, unknown to it.
bool failUnnamedFile(const SystemCallExit& call);

// Whether the call measured an open file (fstat, or a stat of a
// descriptor) whose path ends in `end`.
bool measuredFileEndingIn(const SystemCallExit& call, std::string_view end);

// Whether a call is the one to stop at.
using SystemCallPick = std::function<bool(const SystemCallExit& call)>;

// Picks the first write into the file that the program made without a
// name last.
SystemCallPick firstWriteToUnnamedFile();

// Picks the close of the descriptor that the program's last dup gave, and
// makes it fail with `error` (failCall): a write error that the file
// system reports only when a file is closed, as NFS does.
SystemCallPick closeOfLastCopyFailing(int error);

// A call at its entry, before the system makes it (its `result` not there
// yet: 0): the error number it is to fail with instead of being made, or 0
// to let it be made.
using SystemCallRefusal = std::function<int(const SystemCallExit& call)>;

// Refuses every link (linkat) with `error`, as a file system that allows
// no hard links, or a process that may make none, would.
SystemCallRefusal refuseLinks(int error);

// Where a traced program stands, from one traceUntil to the next.
struct Trace {
    bool started = false;  // past the stop of its exec
    int status = 0;        // its wait status, once it has ended
    rusage usage{};        // and what it used
};

// The traced program `program`, started with PTRACE_TRACEME (and not yet
// past its exec the first time), runs until the exit of a call that
// `stopsAt` picks (true: it is left stopped there, and can be run on to a
// later call) or until it ends (false: its wait status and use are in
// `trace`, and it is reaped). The calls that `refuses` refuses meanwhile
// are not made, and fail. A signal that comes meanwhile reaches it as it
// would untraced.
bool traceUntil(pid_t program, const SystemCallPick& stopsAt, const SystemCallRefusal& refuses, Trace& trace);

// Lets a program stopped by traceUntil go on, no longer traced; a signal
// sent to it while it was stopped then reaches it.
void stopTracing(pid_t program);

}  // namespace tilesift::test
