// Names as the PC's file system takes them: trailing spaces dropped, letter
// case ignored where only one file matches, nothing else changed.
#include <gtest/gtest.h>

#include <string>
#include <sys/stat.h>

#include "platform/pc.h"
#include "platform/pc_host.h"
#include "test_support.h"

namespace {

TEST(FileNames, TrailingSpacesAndLetterCaseAsDos)
{
    std::string dir = test::make_temp_dir();
    for (const char* name : {"city.v10", "Mixed.V10", "twin.v10", "TWIN.v10", "exact.v10", "EXACT.v10",
                             "caf\xc3\xa9.v10", "sub/Deep.v10"}) {
        if (std::string(name).rfind("sub/", 0) == 0)
            mkdir((dir + "/sub").c_str(), 0700);
        test::write_file(dir + "/" + name, "");
    }
    struct Case {
        std::string typed, found;
    };
    const Case cases[] = {
        {"city.v10", "city.v10"},
        {"CITY.V10", "city.v10"},
        {"city.v10  ", "city.v10"},
        {"CiTy.V10 ", "city.v10"},
        {"mixed.v10", "Mixed.V10"},
        {"Twin.v10", "Twin.v10"},          // two match: nothing is guessed
        {"exact.v10", "exact.v10"},         // an exact name wins
        {"EXACT.v10", "EXACT.v10"},
        {"CAF\xc3\x89.V10", "caf\xc3\xa9.v10"},  // Latin letters beyond ASCII too
        {"city", "city"},                  // no extension is added
        {" city.v10", " city.v10"},        // leading spaces stay
        {"SUB/deep.v10", "SUB/deep.v10"},  // only the last part is matched
        {"sub/DEEP.V10", "sub/Deep.v10"},
        {"nothing.v10", "nothing.v10"},
        {"   ", ""},
    };
    for (const Case& c : cases) {
        char path[4096];
        ASSERT_TRUE(pc_find_file((dir + "/" + c.typed).c_str(), path, sizeof path)) << c.typed;
        EXPECT_EQ(std::string(path), dir + "/" + c.found) << "'" << c.typed << "'";
        // The same name typed in the PC's current folder; a name that is
        // only spaces names nothing there either.
        pc_current_folder = dir;
        ASSERT_TRUE(pc_find_file(c.typed.c_str(), path, sizeof path)) << c.typed;
        EXPECT_EQ(std::string(path), c.found.empty() ? "" : dir + "/" + c.found) << "'" << c.typed << "' in the folder";
        pc_current_folder.clear();
    }
    char small[8];
    EXPECT_FALSE(pc_find_file("much-too-long.v10", small, sizeof small));
}

}  // namespace
