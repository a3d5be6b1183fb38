// Where the v10 commands write and what they read: standard output,
// devices and FIFOs written through, links followed, inputs never
// overwritten, FIFOs and folders refused as models without waiting.
#include <gtest/gtest.h>

#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>
#include <vector>

#include "test_support.h"
#include "tests/tools/model_support.h"

namespace fs = std::filesystem;

namespace {

// A command guarded by timeout, so that one that waits on a FIFO fails
// instead of hanging the run.
test::RunResult v10(const std::string& dir, const std::vector<std::string>& args)
{
    std::vector<std::string> argv{"/usr/bin/timeout", "20", V10_BINARY};
    argv.insert(argv.end(), args.begin(), args.end());
    return test::run(argv, dir, {});
}

class Outputs : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir = test::make_temp_dir();
        test::RunResult r = v10(dir, {"city", "--blocks", "2", "-o", "model.v10"});
        ASSERT_EQ(r.status, 0) << r.err;
        model = test::read_file(dir + "/model.v10");
        test::write_file(dir + "/model.obj", model_test::many_triangles(2));
        obj = test::read_file(dir + "/model.obj");
    }
    std::string at(const std::string& name) const { return dir + "/" + name; }

    std::string dir, model, obj;
};

// Each writing command, with the output given as OUT.
struct Writer {
    const char* name;
    std::vector<std::string> args;
};
const std::vector<Writer> WRITERS = {
    {"city", {"city", "--blocks", "2", "-o", "OUT"}},
    {"from-obj", {"from-obj", "model.obj", "-o", "OUT"}},
    {"to-obj", {"to-obj", "model.v10", "-o", "OUT"}},
    {"render png", {"render", "model.v10", "-o", "OUT"}},
    {"render raw", {"render", "model.v10", "--raw", "OUT"}},
};

std::vector<std::string> with_output(const Writer& w, const std::string& out)
{
    std::vector<std::string> args = w.args;
    for (std::string& a : args)
        if (a == "OUT")
            a = out;
    return args;
}

TEST_F(Outputs, GoWhereTheyArePointed)
{
    for (const Writer& w : WRITERS) {
        SCOPED_TRACE(w.name);
        // What the command writes, as a regular file replaced whole.
        test::write_file(at("old"), "old contents");
        test::RunResult plain = v10(dir, with_output(w, "old"));
        ASSERT_EQ(plain.status, 0) << plain.err;
        std::string bytes = test::read_file(at("old"));
        ASSERT_GT(bytes.size(), 50u);
        EXPECT_TRUE(fs::is_regular_file(at("old")));

        // "-": standard output, and nothing else on it.
        test::RunResult out = v10(dir, with_output(w, "-"));
        EXPECT_EQ(out.status, 0) << out.err;
        EXPECT_EQ(out.out, bytes);
        EXPECT_FALSE(fs::exists(at("-")));

        // A symbolic link: its target is replaced, the link stays.
        fs::remove(at("target"));
        fs::create_symlink("target", at("link"));
        test::RunResult linked = v10(dir, with_output(w, "link"));
        EXPECT_EQ(linked.status, 0) << linked.err;
        EXPECT_TRUE(fs::is_symlink(at("link")));
        EXPECT_EQ(test::read_file(at("target")), bytes);
        test::write_file(at("target"), "older");
        linked = v10(dir, with_output(w, "link"));
        EXPECT_TRUE(fs::is_symlink(at("link")));
        EXPECT_EQ(test::read_file(at("target")), bytes);
        fs::remove(at("link"));

        // A FIFO is written through and stays a FIFO; a reader is waiting.
        ASSERT_EQ(mkfifo(at("fifo").c_str(), 0600), 0);
        int reader = open(at("fifo").c_str(), O_RDONLY | O_NONBLOCK);
        ASSERT_GE(reader, 0);
        test::RunResult piped = v10(dir, with_output(w, "fifo"));
        EXPECT_EQ(piped.status, 0) << piped.err;
        std::string through;
        char buffer[4096];
        for (ssize_t n; (n = read(reader, buffer, sizeof buffer)) > 0;)
            through.append(buffer, static_cast<size_t>(n));
        close(reader);
        EXPECT_EQ(through, bytes);
        EXPECT_TRUE(fs::is_fifo(at("fifo")));
        fs::remove(at("fifo"));

        // A device (where one may be made) stays a device.
        if (mknod(at("null").c_str(), S_IFCHR | 0600, makedev(1, 3)) == 0) {
            test::RunResult device = v10(dir, with_output(w, "null"));
            EXPECT_EQ(device.status, 0) << device.err;
            EXPECT_TRUE(fs::is_character_file(at("null")));
            fs::remove(at("null"));
        }
        // A device that is full: a failure, said. A full device of our own
        // where one may be made, so that a fault here cannot replace the
        // system's; where it cannot, neither can the command.
        std::string full_device = mknod(at("full").c_str(), S_IFCHR | 0600, makedev(1, 7)) == 0 ? at("full") : "/dev/full";
        test::RunResult full = v10(dir, with_output(w, full_device));
        EXPECT_EQ(full.status, 1);
        EXPECT_NE(full.err.find(full_device + ": No space left on device"), std::string::npos) << full.err;
        EXPECT_TRUE(fs::is_character_file(full_device));
        fs::remove(at("full"));
    }
}

TEST_F(Outputs, AnOutputThatIsAnInputIsRefusedUntouched)
{
    fs::create_hard_link(at("model.v10"), at("hard.v10"));
    fs::create_symlink("model.v10", at("soft.v10"));
    fs::create_symlink("model.obj", at("soft.obj"));
    fs::create_symlink("model.v10", at("model.gif"));
    test::write_file(at("flight.replay"), "13 0 0\n- 8 -40\n- 0 0\n");
    fs::create_hard_link(at("flight.replay"), at("flight.gif"));
    struct Case {
        std::vector<std::string> args;
        std::string named;  // the input the message names
    };
    const Case cases[] = {
        {{"to-obj", "model.v10", "-o", "model.v10"}, "model.v10"},
        {{"to-obj", "model.v10", "-o", "hard.v10"}, "model.v10"},
        {{"to-obj", "hard.v10", "-o", "soft.v10"}, "hard.v10"},
        {{"from-obj", "model.obj", "-o", "model.obj"}, "model.obj"},
        {{"from-obj", "soft.obj", "-o", "model.obj"}, "soft.obj"},
        {{"render", "model.v10", "-o", "soft.v10"}, "model.v10"},
        {{"render", "model.v10", "--raw", "hard.v10"}, "model.v10"},
        {{"import", "model.obj", "-o", "soft.obj"}, "model.obj"},
        {{"fly", "model.v10", "flight.replay", "-o", "model.gif"}, "model.v10"},
        {{"fly", "model.v10", "flight.replay", "-o", "flight.gif"}, "flight.replay"},
    };
    for (const Case& c : cases) {
        std::string shown;
        for (const std::string& a : c.args)
            shown += a + " ";
        SCOPED_TRACE(shown);
        test::RunResult r = v10(dir, c.args);
        EXPECT_EQ(r.status, 2) << r.err;
        EXPECT_NE(r.err.find("is the same file as the input " + c.named + "; nothing written"), std::string::npos)
            << r.err;
        EXPECT_EQ(test::read_file(at("model.v10")), model);
        EXPECT_EQ(test::read_file(at("model.obj")), obj);
        EXPECT_TRUE(fs::is_symlink(at("soft.v10")));
    }
    // The material library would replace the input: neither file is written.
    test::write_file(at("pair.mtl"), model);
    test::RunResult r = v10(dir, {"to-obj", "pair.mtl", "-o", "pair.obj", "--mtl"});
    EXPECT_EQ(r.status, 2) << r.err;
    EXPECT_EQ(test::read_file(at("pair.mtl")), model);
    EXPECT_FALSE(fs::exists(at("pair.obj")));
    // Standard output appended to the input.
    r = test::run({"/bin/sh", "-c", std::string(V10_BINARY) + " to-obj model.v10 -o - >> model.v10"}, dir, {});
    EXPECT_EQ(r.status, 2) << r.err;
    EXPECT_EQ(test::read_file(at("model.v10")), model);
}

TEST_F(Outputs, ModelsAreReadOnlyFromRegularFilesWithoutWaiting)
{
    ASSERT_EQ(mkfifo(at("fifo.v10").c_str(), 0600), 0);  // no writer: an open that waits would never end
    fs::create_directory(at("folder.v10"));
    for (const char* input : {"fifo.v10", "folder.v10"})
        for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
                 {"info", input}, {"render", input, "-o", "x.png"}, {"to-obj", input, "-o", "x.obj"}}) {
            SCOPED_TRACE(args[0] + " " + input);
            test::RunResult r = v10(dir, args);
            EXPECT_EQ(r.status, 1) << r.err;
            std::string kind = input == std::string("fifo.v10") ? "a FIFO" : "a folder";
            EXPECT_EQ(r.err, "v10 " + args[0] + ": " + input + ": it is " + kind + ", and only a regular file is read\n");
        }
    EXPECT_FALSE(fs::exists(at("x.png")));
    EXPECT_FALSE(fs::exists(at("x.obj")));
}

TEST_F(Outputs, AFullStandardOutputIsAFailure)
{
    for (const char* command : {"info model.v10", "--help", "city --help", "to-obj model.v10 -o -"}) {
        SCOPED_TRACE(command);
        test::RunResult r = test::run({"/bin/sh", "-c", std::string(V10_BINARY) + " " + command + " > /dev/full"}, dir, {});
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.err.find("No space left on device"), std::string::npos) << r.err;
    }
}

TEST_F(Outputs, MessagesCountInTheSingular)
{
    test::write_file(at("one.v10"), std::string(1, '\0'));
    test::write_file(at("poly.v10"), test::words({3, 0, 0, 0, 100, 0, 0, 0, 0, 100, 1, 1, 0}));
    test::RunResult r = v10(dir, {"info", "one.v10"});
    EXPECT_EQ(r.err, "v10 info: one.v10: Bad V10 file: it ends before the vertex count (1 byte).\n");
    r = v10(dir, {"info", "poly.v10"});
    EXPECT_EQ(r.err, "v10 info: poly.v10: Bad V10 file: polygon 0 (byte 22) has 1 vertex, but a polygon needs 3 to 20.\n");
    r = v10(dir, {"city", "--max-polygons", "1", "-o", "x.v10"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err.find("fewer blocks"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("allow at least 36 vertices and 25 polygons"), std::string::npos) << r.err;
    r = v10(dir, {"city", "--blocks", "3", "--max-polygons", "1", "-o", "x.v10"});
    EXPECT_NE(r.err.find("ask for fewer blocks"), std::string::npos) << r.err;
    // One triangle: "1 polygon" where the commands say what they wrote.
    test::write_file(at("tri.obj"), "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n");
    r = v10(dir, {"import", "tri.obj", "-o", "tri.v10"});
    EXPECT_NE(r.err.find(": 3 vertices, 1 polygon"), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("1 polygons"), std::string::npos) << r.err;
    r = v10(dir, {"to-obj", "tri.v10", "-o", "back.obj"});
    EXPECT_NE(r.err.find(": 3 vertices, 1 polygon\n"), std::string::npos) << r.err;
}

// A wrong command line is one line and where to read more; a model that
// does not open is named with the system's reason, by every command.
TEST_F(Outputs, MessagesNameTheFaultInOneLine)
{
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string err;  // the whole of standard error
    };
    const Case cases[] = {
        {{}, 2, "v10: no command named\nTry 'v10 --help'.\n"},
        {{"paint"}, 2, "v10: unknown command 'paint'\nTry 'v10 --help'.\n"},
        {{"render", "--bogus"}, 2, "v10 render: unknown option --bogus\nTry 'v10 render --help'.\n"},
        {{"city", "--seed", "x", "-o", "c.v10"}, 2,
         "v10 city: --seed takes a whole number from 0 to 4294967295\nTry 'v10 city --help'.\n"},
        {{"info"}, 2, "v10 info: no file named\nTry 'v10 info --help'.\n"},
        {{"info", "nosuch.v10"}, 1, "v10 info: nosuch.v10: No such file or directory\n"},
        {{"render", "nosuch.v10", "-o", "r.png"}, 1, "v10 render: nosuch.v10: No such file or directory\n"},
        {{"fly", "nosuch.v10", "nosuch.replay", "-o", "f.gif"}, 1, "v10 fly: nosuch.v10: No such file or directory\n"},
    };
    for (const Case& c : cases) {
        test::RunResult r = v10(dir, c.args);
        std::string shown = c.args.empty() ? "v10" : c.args[0];
        EXPECT_EQ(r.status, c.status) << shown;
        EXPECT_EQ(r.err, c.err) << shown;
    }
}

}  // namespace
