// The start mode read from the wide argument vector.
#include <gtest/gtest.h>
#include <stdlib.h>
#include "Main.h"

struct ModeCase {
    // The arguments as a program receives them, program name first and without the terminating
    // null, which the test appends.
    std::vector<const wchar_t *> args;
    // The expected result: 1 in the "/J" cases, 2 in the "/O" cases, 0 for every other case in the
    // table.
    int mode;
};

class StartMode : public ::testing::TestWithParam<ModeCase> {};

TEST_P(StartMode, FromArgumentVector)
{
    const ModeCase &c = GetParam();
    std::vector<WCHAR *> argv;
    // The cast only fits the literals to the WCHAR* vector that StartModeOf takes.
    for (const wchar_t *a : c.args)
        argv.push_back(const_cast<WCHAR *>(a));
    // A trailing null as in a real argument vector; the count passed below leaves it out.
    argv.push_back(nullptr);
    // For {L"zarn", L"/J", L"notepad"} the count is 3 and the expected mode 1.
    EXPECT_EQ(c.mode, StartModeOf((int)c.args.size(), argv.data()));
}

INSTANTIATE_TEST_SUITE_P(Table, StartMode, ::testing::Values(
    ModeCase{{L"zarn"}, 0},
    ModeCase{{L"zarn", L"/J"}, 0},                       // option without a command
    ModeCase{{L"zarn", L"/O"}, 0},
    ModeCase{{L"zarn", L"/J", L"notepad"}, 1},
    ModeCase{{L"zarn", L"/O", L"notepad"}, 2},
    ModeCase{{L"zarn", L"/j", L"notepad"}, 0},            // case-sensitive
    ModeCase{{L"zarn", L"/o", L"notepad"}, 0},
    ModeCase{{L"zarn", L"/Jump", L"notepad"}, 1},         // only the first two characters count
    ModeCase{{L"zarn", L"/Open", L"x"}, 2},
    ModeCase{{L"zarn", L"/J", L"a b c", L"more", L"words"}, 1},
    ModeCase{{L"zarn", L"-J", L"notepad"}, 0},
    ModeCase{{L"zarn", L"J", L"notepad"}, 0},
    ModeCase{{L"zarn", L"/", L"notepad"}, 0},
    ModeCase{{L"zarn", L"", L"notepad"}, 0},
    ModeCase{{L"zarn", L"/X", L"notepad"}, 0},
    ModeCase{{L"zarn", L"/J", L""}, 1},                 // an empty argument 2 is still a command
    ModeCase{{L"zarn", L"/J", L"C:\\Caf\u00E9 \u2603\\a.exe"}, 1}));
