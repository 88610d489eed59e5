#include "output/output_draft.h"

#include <grp.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "harness/program_run.h"
#include "harness/test_files.h"
#include "support/named_cases.h"

namespace tilesift {
namespace {

namespace fs = std::filesystem;
using test::PrintTo;
using test::TempDir;
using test::writeFile;

// A signal that ends the tool while a draft is half written. In a child of
// the test, which the signal ends: the draft is opened over a longer
// report, written in part, and the signal raised. The previous report is
// then there byte for byte, and nothing else: the draft beside it removed,
// or, where no file may be made in the folder (as the user nobody, when
// the test runs as root), the report written in place put back.
struct DraftEnding {
    std::string name;
    int signal;
    bool inPlace;
};

class DraftEndedBySignal : public testing::TestWithParam<DraftEnding> {};

TEST_P(DraftEndedBySignal, WhileWrittenLeavesThePreviousReport) {
    const DraftEnding& c = GetParam();
    // Why the child did not get as far as the signal, by its exit status.
    const auto stoppedShort = [](int status) -> std::string {
        if (!WIFEXITED(status)) return "ended otherwise";
        switch (WEXITSTATUS(status)) {
            case 2:
                return "cannot become the user nobody";
            case 3:
                return "no draft opened";
            case 4:
                return "the signal did not end it";
            default:
                return "exit status " + std::to_string(WEXITSTATUS(status));
        }
    };
    const std::string previous = "the previous report\n" + std::string(100000, 'o');
    TempDir dir;
    writeFile(dir / "page.txt", previous);
    if (c.inPlace) {
        fs::permissions(dir / "page.txt", fs::perms(0666));
        fs::permissions(dir.path(), fs::perms(0555));
    }
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const rlimit noCore{0, 0};  // SIGQUIT would leave a core file behind
        setrlimit(RLIMIT_CORE, &noCore);
        if (c.inPlace && getuid() == 0 &&
            (setgroups(0, nullptr) != 0 || setgid(test::NOBODY) != 0 || setuid(test::NOBODY) != 0)) {
            _exit(2);
        }
        DraftOpening opening = OutputDraft::open(dir / "page.txt", {});
        if (!opening.draft) {
            _exit(3);
        }
        opening.draft->write("the new report, cut short\n");
        raise(c.signal);
        _exit(4);
    }
    int status = 0;
    waitpid(child, &status, 0);
    fs::permissions(dir.path(), fs::perms(0755));

    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == c.signal) << stoppedShort(status);
    EXPECT_EQ(test::namesIn(dir.path()), std::vector<std::string>{"page.txt"});
    EXPECT_TRUE(test::readFile(dir / "page.txt") == previous);
}

INSTANTIATE_TEST_SUITE_P(OutputDraft, DraftEndedBySignal,
                         testing::Values(DraftEnding{"Sigint", SIGINT, false}, DraftEnding{"Sigterm", SIGTERM, false},
                                         DraftEnding{"Sighup", SIGHUP, false}, DraftEnding{"Sigquit", SIGQUIT, false},
                                         DraftEnding{"SigintInPlace", SIGINT, true},
                                         DraftEnding{"SigtermInPlace", SIGTERM, true},
                                         DraftEnding{"SighupInPlace", SIGHUP, true},
                                         DraftEnding{"SigquitInPlace", SIGQUIT, true}),
                         testing::PrintToStringParamName());

}  // namespace
}  // namespace tilesift
