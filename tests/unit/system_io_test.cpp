// Reads and writes that go on where a signal interrupts them: another
// thread of the test sends signals to the reading or writing thread while
// it waits on a pipe, through a handler installed without SA_RESTART, so
// that each signal makes the waiting call fail with EINTR; and reads and
// writes at an offset, and a read of all that was asked for.

#include "common/system_io.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <pthread.h>
#include <sys/ioctl.h>
#include <sys/syscall.h>
#include <sys/types.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <fstream>
#include <string>
#include <thread>

#include "harness/test_files.h"
#include "harness/wait_until.h"

namespace tilesift {
namespace {

using namespace std::chrono_literals;

std::atomic<int> signalsTaken{0};

extern "C" void countSignal(int /*signal*/) {
    ++signalsTaken;
}

// SIGUSR1 handled by countSignal, without SA_RESTART, while the object
// lives; the handling from before afterwards.
class InterruptingSignal {
public:
    InterruptingSignal() {
        struct sigaction action {};
        action.sa_handler = countSignal;
        sigemptyset(&action.sa_mask);
        action.sa_flags = 0;
        sigaction(SIGUSR1, &action, &previous_);
        signalsTaken = 0;
    }
    ~InterruptingSignal() { sigaction(SIGUSR1, &previous_, nullptr); }
    InterruptingSignal(const InterruptingSignal&) = delete;
    InterruptingSignal& operator=(const InterruptingSignal&) = delete;

private:
    struct sigaction previous_ {};
};

// The thread of this process whose id is `task` (gettid), and the system
// call it waits in.
struct WaitingThread {
    pthread_t thread;
    pid_t task;
    long call;  // SYS_read or SYS_write
};

// Whether `waiting` is in its system call now, as /proc shows it: the
// call's number first, or "running".
bool inItsCall(const WaitingThread& waiting) {
    std::ifstream call("/proc/self/task/" + std::to_string(waiting.task) + "/syscall");
    long number = -1;
    return static_cast<bool>(call >> number) && number == waiting.call;
}

// Sends SIGUSR1 to the thread 20 times: each time once the thread waits in
// its call again, and then until the thread has taken the signal.
void interrupt(const WaitingThread& waiting) {
    for (int i = 0; i < 20; ++i) {
        const int taken = signalsTaken;
        ASSERT_TRUE(test::waitUntil([&] { return inItsCall(waiting); }, 10s, 1ms)) << "signal " << i;
        pthread_kill(waiting.thread, SIGUSR1);
        ASSERT_TRUE(test::waitUntil([&] { return signalsTaken > taken; }, 10s, 1ms)) << "signal " << i;
    }
}

class Pipe {
public:
    Pipe() { EXPECT_EQ(pipe2(ends_, O_CLOEXEC), 0); }
    ~Pipe() {
        close(ends_[0]);
        closeWriteEnd();
    }
    Pipe(const Pipe&) = delete;
    Pipe& operator=(const Pipe&) = delete;

    int readEnd() const { return ends_[0]; }
    int writeEnd() const { return ends_[1]; }
    void closeWriteEnd() {
        if (ends_[1] >= 0) {
            close(ends_[1]);
            ends_[1] = -1;
        }
    }

private:
    int ends_[2] = {-1, -1};
};

TEST(ReadSome, GoesOnWhenASignalInterruptsIt) {
    const InterruptingSignal signal;
    const Pipe pipe;
    const WaitingThread reader{pthread_self(), gettid(), SYS_read};
    std::thread writer([&pipe, reader] {
        interrupt(reader);
        EXPECT_EQ(write(pipe.writeEnd(), "tiles", 5), 5);
    });
    errno = EDOM;
    char bytes[16] = {};
    const std::size_t got = readSome(pipe.readEnd(), bytes, sizeof bytes);
    const int errnoAfter = errno;
    writer.join();
    EXPECT_EQ(std::string(bytes, got), "tiles");
    EXPECT_EQ(errnoAfter, EDOM);
    EXPECT_GT(signalsTaken.load(), 0);
}

TEST(WriteAll, GoesOnWhenASignalInterruptsIt) {
    const InterruptingSignal signal;
    Pipe pipe;
    // Far more than a pipe holds: the write waits for the reader, and is
    // interrupted both before it wrote anything and after it wrote a part.
    std::string text(std::size_t{1} << 20, '\0');
    for (std::size_t i = 0; i < text.size(); ++i) {
        text[i] = static_cast<char>('a' + i % 23);
    }
    const WaitingThread writer{pthread_self(), gettid(), SYS_write};
    std::string received;
    std::thread reader([&pipe, &received, writer] {
        interrupt(writer);
        char block[4096];
        while (true) {
            const ssize_t got = read(pipe.readEnd(), block, sizeof block);
            if (got <= 0) {
                break;
            }
            received.append(block, static_cast<std::size_t>(got));
        }
    });
    errno = EDOM;
    const bool written = writeAll(pipe.writeEnd(), text.data(), text.size());
    const int errnoAfter = errno;
    pipe.closeWriteEnd();  // the reader's end of the input, however the write went
    reader.join();
    EXPECT_TRUE(written);
    EXPECT_TRUE(received == text) << received.size() << " of " << text.size() << " bytes came through";
    EXPECT_EQ(errnoAfter, EDOM);
    EXPECT_GT(signalsTaken.load(), 0);
}

TEST(SystemIo, ReadsAndWritesAtAnOffsetWithoutMovingThePosition) {
    const test::TempDir folder;
    test::writeFile(folder / "page.bin", "abcdef");
    const int file = open((folder / "page.bin").c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(file, 0);
    EXPECT_TRUE(writeAll(file, "XY", 2, 2));
    char bytes[8] = {};
    EXPECT_EQ(std::string(bytes, readSome(file, bytes, sizeof bytes, 3)), "Yef");
    // The position is still at the start.
    EXPECT_TRUE(writeAll(file, "0", 1));
    EXPECT_EQ(std::string(bytes, readSome(file, bytes, sizeof bytes)), "bXYef");
    close(file);
    EXPECT_EQ(test::readFile(folder / "page.bin"), "0bXYef");
}

TEST(ReadAll, TakesEachPieceAsItComes) {
    const Pipe pipe;
    ASSERT_EQ(write(pipe.writeEnd(), "ti", 2), 2);
    // The rest only once the first read has taken what was there.
    std::thread writer([&pipe] {
        const bool taken = test::waitUntil(
            [&pipe] {
                int waiting = -1;
                return ioctl(pipe.readEnd(), FIONREAD, &waiting) == 0 && waiting == 0;
            },
            10s, 1ms);
        EXPECT_TRUE(taken);
        EXPECT_EQ(write(pipe.writeEnd(), "les", 3), 3);
    });
    char bytes[5] = {};
    const bool read = readAll(pipe.readEnd(), bytes, sizeof bytes);
    writer.join();
    EXPECT_TRUE(read);
    EXPECT_EQ(std::string(bytes, sizeof bytes), "tiles");
}

TEST(ReadAll, ReadsAtAnOffsetUpToTheEndOfTheFile) {
    const test::TempDir folder;
    test::writeFile(folder / "page.bin", "abcdef");
    const int file = open((folder / "page.bin").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(file, 0);
    char bytes[8] = {};
    EXPECT_TRUE(readAll(file, bytes, 5, 1));
    EXPECT_EQ(std::string(bytes, 5), "bcdef");
    EXPECT_FALSE(readAll(file, bytes, 6, 1));
    // The position is still at the start.
    EXPECT_TRUE(readAll(file, bytes, 2));
    EXPECT_EQ(std::string(bytes, 2), "ab");
    close(file);
}

TEST(SystemIo, FailuresLeaveTheCallsError) {
    const Pipe pipe;
    errno = 0;
    EXPECT_FALSE(writeAll(pipe.readEnd(), "x", 1));
    EXPECT_EQ(errno, EBADF);
    errno = 0;
    char byte = 0;
    EXPECT_EQ(readSome(pipe.writeEnd(), &byte, 1), 0U);
    EXPECT_EQ(errno, EBADF);
}

}  // namespace
}  // namespace tilesift
