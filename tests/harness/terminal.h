#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <string_view>

#include "harness/program_run.h"

namespace tilesift::test {

// A pseudo-terminal: the master side the test types into and reads from,
// and a slave side held open to look at the terminal's settings. As a
// program's standard streams, it is the terminal of a session of the
// program's own: its controlling terminal.
class PseudoTerminal : public StandardStreams {
public:
    // A test fails when none can be opened; OnPseudoTerminal skips those
    // tests beforehand where none can be.
    PseudoTerminal();
    ~PseudoTerminal() override;
    PseudoTerminal(const PseudoTerminal&) = delete;
    PseudoTerminal& operator=(const PseudoTerminal&) = delete;

    // Why no pseudo-terminal can be opened here (a chroot without
    // /dev/pts); empty when one can.
    static std::string unavailable();

    bool connectInChild() const override;

    int master() const { return master_; }
    int slave() const { return slave_; }
    const std::string& slaveName() const { return slaveName_; }

    void type(std::string_view keys) const;

    // The text a terminal shows for what the program sent it.
    using View = std::string (*)(const std::string& shown);

    // Reads what the terminal shows into `shown` until it holds `text`, as
    // seen through `view` when one is given; false when that takes longer
    // than `limit`.
    bool readUntil(std::string& shown, std::string_view text, Clock::duration limit, View view = nullptr) const;

    // Reads what is available within `wait`; false when nothing came.
    bool readSome(std::string& shown, std::chrono::milliseconds wait) const;

    // How `program`, started on this terminal, ended, waiting up to `limit`
    // while reading what it shows into `shown`; "still running" when it did
    // not end in time.
    std::string waitForExit(StartedProgram& program, std::string& shown, Clock::duration limit) const;

    // The settings a program may change, in one comparable text.
    std::string settings() const;

    // The bytes typed into the terminal that nobody has read.
    std::string unreadInput() const;

private:
    struct Quietly {};
    explicit PseudoTerminal(Quietly);

    // Opens the pair; why it could not, or empty.
    std::string openPair();

    int master_ = -1;
    int slave_ = -1;
    std::string slaveName_;
    std::string failure_;
};

// A pseudo-terminal on which the program runs as a shell's job does: in a
// process group of its own, the terminal's foreground group, under a
// parent that stays in the terminal's session and waits for it. SIGTSTP
// can stop such a program; the system stops no process of an orphaned
// group for it, and the group of a session's leader whose parent is
// outside the session (a program on a plain PseudoTerminal) is orphaned.
// The parent ends as the program ends: with its exit status, or by its
// signal.
class JobTerminal : public PseudoTerminal {
public:
    bool connectInChild() const override;

    // The program's process, which leads its group: the terminal's
    // foreground group.
    pid_t job() const;
};

// The fixture of tests that run a program on a pseudo-terminal: skipped
// where none can be opened, as other tests are where the machine lacks what
// they need.
template <class Base = testing::Test>
class OnPseudoTerminal : public Base {
protected:
    void SetUp() override {
        if (const std::string missing = PseudoTerminal::unavailable(); !missing.empty()) {
            GTEST_SKIP() << missing;
        }
    }
};

}  // namespace tilesift::test
