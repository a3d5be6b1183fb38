// open_regular_file: a regular file opens for reads that wait as usual;
// anything else is refused at once, without being opened, and says what
// it is; a missing file gives the system's reason.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/regular_file.h"
#include "test_support.h"

namespace {

TEST(RegularFile, OpensOnlyARegularFileAndNeverWaits)
{
    std::string dir = test::make_temp_dir();
    test::write_file(dir + "/model.v10", "abc");
    RegularFile file = open_regular_file((dir + "/model.v10").c_str());
    ASSERT_GE(file.fd, 0) << std::strerror(file.error);
    EXPECT_EQ(fcntl(file.fd, F_GETFL) & O_NONBLOCK, 0) << "reads are left non-blocking";
    EXPECT_EQ(file.info.st_size, 3);
    char bytes[4] = {};
    EXPECT_EQ(read(file.fd, bytes, sizeof bytes), 3);
    close(file.fd);

    // A FIFO without a writer would hold up a blocking open for ever.
    ASSERT_EQ(mkfifo((dir + "/fifo").c_str(), 0600), 0);
    struct Case {
        std::string path;
        const char* kind;
    };
    const Case refused[] = {{dir + "/fifo", "a FIFO"}, {dir, "a folder"}, {"/dev/null", "a character device"}};
    for (const Case& k : refused) {
        SCOPED_TRACE(k.path);
        RegularFile r = open_regular_file(k.path.c_str());
        EXPECT_EQ(r.fd, -1);
        EXPECT_EQ(r.error, 0);
        EXPECT_STREQ(file_kind(r.info.st_mode), k.kind);
    }

    RegularFile missing = open_regular_file((dir + "/missing.v10").c_str());
    EXPECT_EQ(missing.fd, -1);
    EXPECT_EQ(missing.error, ENOENT);
    chmod((dir + "/model.v10").c_str(), 0);
    if (geteuid() != 0) {  // root reads it all the same
        RegularFile unreadable = open_regular_file((dir + "/model.v10").c_str());
        EXPECT_EQ(unreadable.fd, -1);
        EXPECT_EQ(unreadable.error, EACCES);
    }
}

}  // namespace
