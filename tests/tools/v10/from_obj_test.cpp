// v10 from-obj on a model over the viewer's limits writes nothing.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/tools/model_support.h"

namespace {

using namespace model_test;

TEST(FromObjCommand, OverCapacityWritesNothing)
{
    std::string obj = scratch("big.obj"), out = scratch("big.v10");
    // 400 triangles share no corners, which makes 1200 vertices; --no-simplify below keeps the
    // tool from reducing them.
    write_bytes(obj, many_triangles(400));
    // A file left by an earlier run would fail the check at the end; removing one that is absent
    // is no error.
    std::filesystem::remove(out);
    test::RunResult r = v10({"from-obj", obj, "--no-simplify", "-o", out}, ".");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("1200 vertices"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("nothing written"), std::string::npos) << r.err;
    EXPECT_FALSE(std::filesystem::exists(out));
    std::filesystem::remove(obj);
}

}  // namespace
