// v10 info says what the viewer's loader says of a file.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>

#include "scene/v10.h"
#include "tests/tools/model_support.h"

namespace {

using namespace model_test;

// Feeds the same malformed bytes to v10_check in memory and to the info command through a file,
// and expects the command to fail with status 1 and the loader's own message. A well-formed model
// at the end must give status 0.
TEST(InfoCommand, SaysWhatTheLoaderSays)
{
    // Low byte first: value(1001) gives 0xE9, 0x03.
    auto value = [](int v) { return std::string{static_cast<char>(v & 0xFF), static_cast<char>((v >> 8) & 0xFF)}; };
    // The vertex count 3, then three vertices of three words each: 20 bytes, to which the cases
    // below append polygons.
    std::string triangle = value(3) + value(0) + value(0) + value(0) + value(100) + value(0) + value(0) + value(0) +
                           value(0) + value(100);
    // "cut polygon" announces two polygons but holds one; "bad index" names vertex 7 of 3.
    const std::pair<const char*, std::string> files[] = {
        {"empty", ""},
        {"too many vertices", value(1001)},
        {"short vertices", value(3) + value(0)},
        {"two-vertex polygon", triangle + value(1) + value(2) + value(0) + value(1) + value(2)},
        {"bad index", triangle + value(1) + value(3) + value(0) + value(1) + value(7) + value(2)},
        {"cut polygon", triangle + value(2) + value(3) + value(0) + value(1) + value(2) + value(2)},
    };
    std::string path = scratch("case.v10");
    for (const auto& [name, bytes] : files) {
        SCOPED_TRACE(name);
        write_bytes(path, bytes);
        char message[V10_MESSAGE_SIZE];
        ASSERT_FALSE(v10_check(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), message, sizeof message));
        test::RunResult r = v10({"info", path}, ".");
        EXPECT_EQ(r.status, 1);
        // The command's line has its own prefix in place of the message's first two characters;
        // the line end comes from the message itself.
        EXPECT_EQ(r.err, "v10 info: " + path + ": " + std::string(message).substr(2));
    }
    // The "bad index" bytes with 7 turned into 2, so that index alone decides between refusal and
    // success.
    write_bytes(path, triangle + value(1) + value(3) + value(0) + value(1) + value(2) + value(2));
    test::RunResult r = v10({"info", path}, ".");
    EXPECT_EQ(r.status, 0) << r.err;
    std::filesystem::remove(path);
}

}  // namespace
