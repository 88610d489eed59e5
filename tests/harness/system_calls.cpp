#include "harness/system_calls.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/ptrace.h>
#include <sys/syscall.h>
#include <sys/user.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>

namespace tilesift::test {

#if defined(__linux__) && defined(__x86_64__)

namespace {

// Whether a stop is at a system call's entry or exit (PTRACE_O_TRACESYSGOOD).
constexpr int SYSTEM_CALL_STOP = SIGTRAP | 0x80;

}  // namespace

// Tries the real thing on a child that asks to be traced and stops itself: only if its registers
// can then be read is the answer empty.
std::string tracingUnavailable() {
    const pid_t child = fork();
    if (child < 0) {
        return "no process can be started to try ptrace";
    }
    if (child == 0) {
        if (ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) != 0) {
            _exit(1);
        }
        raise(SIGSTOP);
        _exit(0);
    }
    int status = 0;
    waitpid(child, &status, 0);
    bool readable = false;
    // A child that was refused has exited with 1 and is reaped already; a stopped one still has to
    // be killed and reaped.
    if (WIFSTOPPED(status)) {
        user_regs_struct registers{};
        readable = ptrace(PTRACE_GETREGS, child, nullptr, &registers) == 0;
        kill(child, SIGKILL);
        waitpid(child, nullptr, 0);
    }
    return readable ? "" : "ptrace is not allowed here, so no program can be stopped at a system call";
}

// Reads word by word up to a NUL, an unreadable address or 4096 bytes, and returns what it has by
// then. "/tmp/a.txt" takes two words of 8 bytes: "/tmp/a.t", then "xt" and the NUL.
std::string textAt(pid_t program, std::uint64_t address) {
    std::string text;
    while (text.size() < 4096) {
        // PEEKDATA returns the word itself, so -1 may be data; only errno, cleared first, tells a
        // failure.
        errno = 0;
        const long word = ptrace(PTRACE_PEEKDATA, program, address + text.size(), nullptr);
        if (errno != 0) {
            break;
        }
        char bytes[sizeof word];
        std::memcpy(bytes, &word, sizeof word);
        for (const char c : bytes) {
            if (c == '\0') {
                return text;
            }
            text += c;
        }
    }
    return text;
}

std::string fileOfDescriptor(pid_t program, std::int64_t descriptor) {
    const std::string link = "/proc/" + std::to_string(program) + "/fd/" + std::to_string(descriptor);
    char target[4096];
    // readlink writes no terminating NUL, so the length decides where the path ends.
    const ssize_t length = readlink(link.c_str(), target, sizeof target);
    return length > 0 ? std::string(target, static_cast<std::size_t>(length)) : "";
}

namespace {

// Whether the call opened a file whose path ends in `end` with every flag
// of `flags`.
bool openedWith(const SystemCallExit& call, std::uint64_t flags, std::string_view end) {
    // The path is the text that the program passed, not resolved, so a relative one is compared as
    // it stands.
    std::uint64_t path = 0;
    std::uint64_t given = 0;
    if (call.number == SYS_openat) {
        path = call.arguments[1];
        given = call.arguments[2];
    } else if (call.number == SYS_open) {
        path = call.arguments[0];
        given = call.arguments[1];
    } else {
        return false;
    }
    // Every bit must be there: O_TMPFILE contains O_DIRECTORY, so a test for any common bit would
    // also take a plain opening of a folder. Flags of 0 accept any successful open.
    return call.result >= 0 && (given & flags) == flags && textAt(call.program, path).ends_with(end);
}

}  // namespace

bool createdFileEndingIn(const SystemCallExit& call, std::string_view end) {
    // With O_EXCL a successful open proves that this call made the file, not an earlier one.
    return openedWith(call, O_CREAT | O_EXCL, end);
}

bool createdUnnamedFileIn(const SystemCallExit& call, std::string_view end) {
    // An O_TMPFILE open is given the folder, so `end` is compared with the folder's path.
    return openedWith(call, O_TMPFILE, end);
}

bool openedFileEndingIn(const SystemCallExit& call, std::string_view end) {
    return openedWith(call, 0, end);
}

bool namedFileEndingIn(const SystemCallExit& call, std::string_view end) {
    // linkat(olddirfd, oldpath, newdirfd, newpath, flags)
    return call.number == SYS_linkat && call.result == 0 && textAt(call.program, call.arguments[3]).ends_with(end);
}

bool namedByDescriptorEndingIn(const SystemCallExit& call, std::string_view end) {
    // With AT_EMPTY_PATH and an empty old path, linkat links the file open on olddirfd itself
    // instead of looking one up by a path.
    return namedFileEndingIn(call, end) && (call.arguments[4] & AT_EMPTY_PATH) != 0;
}

bool readFromFileEndingIn(const SystemCallExit& call, std::string_view end) {
    // A result of 0 is the end of the file and a negative one an error, so neither counts as a
    // read.
    return (call.number == SYS_read || call.number == SYS_pread64) && call.result > 0 &&
           fileOfDescriptor(call.program, static_cast<std::int64_t>(call.arguments[0])).ends_with(end);
}

namespace {

// Whether the call is a lock taken or tried on an open file whose path ends
// in `end`, without waiting when `withoutWaiting`; whatever its result.
bool lockCall(const SystemCallExit& call, std::string_view end, bool withoutWaiting) {
    bool lock = false;
    if (call.number == SYS_flock) {
        const std::uint64_t operation = call.arguments[1];
        // LOCK_UN sets neither bit and is no lock: 8 & (1 | 2) is 0. LOCK_EX | LOCK_NB is 6 and
        // passes either way.
        lock = (operation & (LOCK_SH | LOCK_EX)) != 0 && (!withoutWaiting || (operation & LOCK_NB) != 0);
    } else if (call.number == SYS_fcntl) {
        const std::uint64_t command = call.arguments[1];
        lock = command == F_SETLK || command == F_OFD_SETLK ||
               (!withoutWaiting && (command == F_SETLKW || command == F_OFD_SETLKW));
    }
    return lock && fileOfDescriptor(call.program, static_cast<std::int64_t>(call.arguments[0])).ends_with(end);
}

}  // namespace

bool lockedFileEndingIn(const SystemCallExit& call, std::string_view end) {
    return call.result == 0 && lockCall(call, end, false);
}

bool refusedLockOfFileEndingIn(const SystemCallExit& call, std::string_view end) {
    // The raw result is the negated error number, not the -1 that the C library makes of it.
    return (call.result == -EAGAIN || call.result == -EACCES) && lockCall(call, end, true);
}

SystemCallPick firstWriteToUnnamedFile() {
    // Held by pointer so that copies of the lambda share one descriptor, and so that its const
    // call operator can change it.
    auto unnamed = std::make_shared<std::int64_t>(-1);
    return [unnamed](const SystemCallExit& call) {
        if (createdUnnamedFileIn(call, "")) {
            *unnamed = call.result;
            return false;
        }
        return (call.number == SYS_write || call.number == SYS_pwrite64) && call.result > 0 && *unnamed >= 0 &&
               static_cast<std::int64_t>(call.arguments[0]) == *unnamed;
    };
}

bool wroteToFileEndingIn(const SystemCallExit& call, std::string_view end) {
    return (call.number == SYS_write || call.number == SYS_pwrite64) && call.result > 0 &&
           fileOfDescriptor(call.program, static_cast<std::int64_t>(call.arguments[0])).ends_with(end);
}

// Valid at an exit stop, where rax holds the result. For EOPNOTSUPP, 95, it becomes -95, which the
// C library turns into -1 and errno. Whatever the call did stays done.
bool failCall(const SystemCallExit& call, int error) {
    user_regs_struct registers{};
    if (ptrace(PTRACE_GETREGS, call.program, nullptr, &registers) != 0) {
        return false;
    }
    registers.rax = static_cast<unsigned long long>(-static_cast<long long>(error));
    return ptrace(PTRACE_SETREGS, call.program, nullptr, &registers) == 0;
}

bool failUnnamedFile(const SystemCallExit& call) {
    // True once the result is replaced, so as a pick this also stops the program there.
    return createdUnnamedFileIn(call, "") && failCall(call, EOPNOTSUPP);
}

SystemCallPick closeOfLastCopyFailing(int error) {
    auto copy = std::make_shared<std::int64_t>(-1);
    return [copy, error](const SystemCallExit& call) {
        if ((call.number == SYS_dup || call.number == SYS_dup2 || call.number == SYS_dup3) && call.result >= 0) {
            *copy = call.result;
            return false;
        }
        // After a dup that gave 7, the close of 7 is really made and then reported as failed; a
        // later dup moves the watch to its own result.
        return call.number == SYS_close && *copy >= 0 && static_cast<std::int64_t>(call.arguments[0]) == *copy &&
               call.result == 0 && failCall(call, error);
    };
}

SystemCallRefusal refuseLinks(int error) {
    return [error](const SystemCallExit& call) {
        // A nonzero answer is the error to fail with; 0 lets the call be made.
        return call.number == SYS_linkat || call.number == SYS_link ? error : 0;
    };
}

bool measuredFileEndingIn(const SystemCallExit& call, std::string_view end) {
    // fstat(descriptor), and newfstatat(descriptor, "", AT_EMPTY_PATH) and
    // statx(descriptor, "", AT_EMPTY_PATH), which the C library may make of it.
    bool ofDescriptor = false;
    if (call.number == SYS_fstat) {
        ofDescriptor = true;
    } else if (call.number == SYS_newfstatat || call.number == SYS_statx) {
        // The flags come fourth in newfstatat, after the buffer, but third in statx.
        const std::uint64_t flags = call.arguments[call.number == SYS_newfstatat ? 3 : 2];
        ofDescriptor = (flags & AT_EMPTY_PATH) != 0 && textAt(call.program, call.arguments[1]).empty();
    }
    return ofDescriptor && call.result == 0 &&
           fileOfDescriptor(call.program, static_cast<std::int64_t>(call.arguments[0])).ends_with(end);
}

// Needs a child that asked to be traced before its exec. True leaves it stopped at the exit of the
// picked call, so the next call of this function resumes from there; false leaves the last wait
// status in `trace`, which tells an ended program from one that can't be traced further.
bool traceUntil(pid_t program, const SystemCallPick& stopsAt, const SystemCallRefusal& refuses, Trace& trace) {
    // Waits for the program's next stop; false once it has ended (reaped),
    // or when it cannot be waited for.
    const auto stopped = [&] {
        return wait4(program, &trace.status, 0, &trace.usage) == program && WIFSTOPPED(trace.status);
    };
    if (!trace.started) {
        // The first stop: the SIGTRAP of its exec, which it does not receive.
        if (!stopped()) {
            return false;
        }
        // TRACESYSGOOD sets bit 7 in system call stops, 5 | 0x80 = 133, so that a genuine SIGTRAP,
        // 5, is not taken for one. EXITKILL kills the program if the tracer dies.
        ptrace(PTRACE_SETOPTIONS, program, nullptr, PTRACE_O_TRACESYSGOOD | PTRACE_O_EXITKILL);
        trace.started = true;
    }
    // False is right on every call: the program stands either after its exec or at a call's exit.
    bool inCall = false;
    int refusal = 0;  // the error the call now made fails with, where it was refused
    SystemCallExit call{};
    int signal = 0;  // to hand on at the next step
    while (true) {
        if (ptrace(PTRACE_SYSCALL, program, nullptr, signal) != 0) {
            return false;
        }
        signal = 0;
        if (!stopped()) {
            return false;
        }
        // A stop for a signal, such as 15 for SIGTERM, is neither entry nor exit, so inCall stays,
        // and the signal is delivered at the next step.
        if (WSTOPSIG(trace.status) != SYSTEM_CALL_STOP) {
            signal = WSTOPSIG(trace.status);
            continue;
        }
        // Entry and exit stops look alike; only their strict alternation tells them apart.
        inCall = !inCall;
        user_regs_struct registers{};
        if (ptrace(PTRACE_GETREGS, program, nullptr, &registers) != 0) {
            return false;
        }
        if (inCall) {
            // The number comes from orig_rax because rax is overwritten by the result; the
            // arguments are in the order of the system call convention, with r10 as the fourth.
            call = {program,
                    static_cast<long>(registers.orig_rax),
                    {registers.rdi, registers.rsi, registers.rdx, registers.r10, registers.r8, registers.r9},
                    0};
            refusal = refuses ? refuses(call) : 0;
            if (refusal != 0) {
                // A call number of -1 is none: the system skips the call.
                registers.orig_rax = static_cast<unsigned long long>(-1);
                ptrace(PTRACE_SETREGS, program, nullptr, &registers);
            }
            continue;
        }
        // The number as the call was made; a refused call's is gone.
        call.result = static_cast<std::int64_t>(registers.rax);
        // A skipped call would show the program ENOSYS, so the chosen error is put in its place
        // before the pick sees the result.
        if (refusal != 0 && failCall(call, refusal)) {
            call.result = -refusal;
        }
        if (stopsAt(call)) {
            return true;
        }
    }
}

void stopTracing(pid_t program) {
    // Detaching works only while the program is stopped, and lets it run on with no signal
    // delivered.
    ptrace(PTRACE_DETACH, program, nullptr, nullptr);
}

#else

std::string tracingUnavailable() {
    return "system calls are read here only as x86-64 Linux makes them";
}

std::string textAt(pid_t, std::uint64_t) {
    return "";
}

std::string fileOfDescriptor(pid_t, std::int64_t) {
    return "";
}

bool createdFileEndingIn(const SystemCallExit&, std::string_view) {
    return false;
}

bool createdUnnamedFileIn(const SystemCallExit&, std::string_view) {
    return false;
}

bool openedFileEndingIn(const SystemCallExit&, std::string_view) {
    return false;
}

bool namedFileEndingIn(const SystemCallExit&, std::string_view) {
    return false;
}

bool namedByDescriptorEndingIn(const SystemCallExit&, std::string_view) {
    return false;
}

bool readFromFileEndingIn(const SystemCallExit&, std::string_view) {
    return false;
}

bool lockedFileEndingIn(const SystemCallExit&, std::string_view) {
    return false;
}

bool refusedLockOfFileEndingIn(const SystemCallExit&, std::string_view) {
    return false;
}

SystemCallPick firstWriteToUnnamedFile() {
    return [](const SystemCallExit&) { return false; };
}

bool wroteToFileEndingIn(const SystemCallExit&, std::string_view) {
    return false;
}

bool failCall(const SystemCallExit&, int) {
    // False tells the caller that no result was changed.
    return false;
}

bool failUnnamedFile(const SystemCallExit&) {
    return false;
}

SystemCallPick closeOfLastCopyFailing(int) {
    return [](const SystemCallExit&) { return false; };
}

SystemCallRefusal refuseLinks(int) {
    return [](const SystemCallExit&) { return 0; };
}

bool measuredFileEndingIn(const SystemCallExit&, std::string_view) {
    return false;
}

bool traceUntil(pid_t, const SystemCallPick&, const SystemCallRefusal&, Trace&) {
    // `trace` is left untouched here.
    return false;
}

void stopTracing(pid_t) {}

#endif

}  // namespace tilesift::test
