// The console's text on standard output and standard error: the code page
// as UTF-8, failure lines as one line, names that cannot drive a terminal.
#include <gtest/gtest.h>

#include <string>

#include "hosts/common/console_text.h"

namespace {

TEST(ConsoleText, CodesAsTheCharactersTheyShow)
{
    struct Case {
        std::string console, utf8;
    };
    const Case cases[] = {
        {"city.v10\n", "city.v10\n"},
        {"caf\x82.v10\t\b\r", "caf\xc3\xa9.v10\t\b\r"},          // the console's own controls stay
        {"\x1b[2J\x07\x7f\xfe", "\xe2\x86\x90[2J\xe2\x80\xa2\xe2\x8c\x82\xe2\x96\xa0"},  // never raw
    };
    for (const Case& c : cases)
        EXPECT_EQ(console_utf8(c.console.c_str()), c.utf8) << testing::PrintToString(c.console);
}

TEST(ConsoleText, FailureLinesAndNamesForStandardError)
{
    EXPECT_EQ(error_line("\n\nCannot open input file.\n"), "skyroam: Cannot open input file.\n");
    EXPECT_EQ(error_line("\n\nCannot open input file.\nNot a regular file: it is a FIFO.\n"),
              "skyroam: Cannot open input file. Not a regular file: it is a FIFO.\n");
    EXPECT_EQ(shown_path("/tmp/a\x1b[2J\n/b\x7f.png"), "/tmp/a\\x1B[2J\\x0A/b\\x7F.png");
    EXPECT_EQ(shown_path("/tmp/caf\xc3\xa9"), "/tmp/caf\xc3\xa9");
}

}  // namespace
