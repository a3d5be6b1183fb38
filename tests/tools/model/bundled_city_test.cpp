// data/city.v10 is the city v10 city makes by default.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "tests/tools/model_support.h"

namespace {

using namespace model_test;

TEST(BundledCity, IsTheDefaultCity)
{
    // Binary mode keeps line ends untouched, so the comparison is byte for byte. Comparing inside
    // EXPECT_TRUE keeps the file's raw bytes out of a failure message.
    std::ifstream in(std::string(SOURCE_DIR) + "/data/city.v10", std::ios::binary);
    ASSERT_TRUE(in) << "data/city.v10 is missing";
    std::string bundled((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_TRUE(bundled == encode(default_city())) << "data/city.v10 is stale: remake it with scripts/screenshots";
}

}  // namespace
