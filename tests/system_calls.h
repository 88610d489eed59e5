#pragma once

// A started program stopped on its way, at the exit of one of its system
// calls, so that a test can change something at that very moment (cut a
// file short, send a signal) and then let the program go on. The program is
// started traced (RunLimits::traced) and StartedProgram::runUntilSystemCall
// runs it under ptrace to the call that a test picks with the functions
// here. The calls are read as x86-64 Linux makes them; elsewhere
// tracingUnavailable says why not, and the tests that need it are skipped.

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

// Whether the call gave an open file a name (a link to it, through /proc or
// to the descriptor itself) that ends in `end`.
bool namedFileEndingIn(const SystemCallExit& call, std::string_view end);

// Whether the call wrote to an open file whose path ends in `end`.
bool wroteToFileEndingIn(const SystemCallExit& call, std::string_view end);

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

// The traced program `program`, started with PTRACE_TRACEME and not yet
// past its exec, runs until the exit of a call that `stopsAt` picks (true:
// it is left stopped there) or until it ends (false: its wait status is in
// `status`, and it is reaped). A signal that comes meanwhile reaches it as
// it would untraced.
bool traceUntil(pid_t program, const SystemCallPick& stopsAt, int& status);

// Lets a program stopped by traceUntil go on, no longer traced; a signal
// sent to it while it was stopped then reaches it.
void stopTracing(pid_t program);

}  // namespace tilesift::test
