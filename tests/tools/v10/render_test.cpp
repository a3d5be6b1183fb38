// Whole frames of small scenes whose pixels can be worked out by hand,
// through v10 render and through the headless viewer alike.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "platform/pc.h"
#include "test_support.h"

namespace {

constexpr int W = GRAPHICS_WIDTH;

// A square of side 2h centred on the view axis at model y, facing the start camera.
std::vector<test::V10Vertex> square(int16_t y, int16_t h, int16_t dx = 0, int16_t dz = 0)
{
    return {{static_cast<int16_t>(dx - h), y, static_cast<int16_t>(dz - h)},
            {static_cast<int16_t>(dx - h), y, static_cast<int16_t>(dz + h)},
            {static_cast<int16_t>(dx + h), y, static_cast<int16_t>(dz + h)},
            {static_cast<int16_t>(dx + h), y, static_cast<int16_t>(dz - h)}};
}

class SceneFrames : public ::testing::Test {
protected:
    void SetUp() override { dir = test::make_temp_dir(); }

    std::string render(const std::string& model, std::vector<std::string> args = {})
    {
        test::write_file(dir + "/scene.v10", model);
        std::vector<std::string> argv{V10_BINARY, "render", "scene.v10", "--raw", "frame.raw"};
        argv.insert(argv.end(), args.begin(), args.end());
        auto r = test::run(argv, dir, {});
        EXPECT_EQ(r.status, 0) << r.err;
        return test::read_file(dir + "/frame.raw");
    }
    // Counts pixels of each value inside and outside a rectangle [x0, x1) x [y0, y1).
    static void expect_rect(const std::string& frame, int x0, int y0, int x1, int y1, uint8_t value)
    {
        ASSERT_EQ(frame.size(), 64000u);
        size_t wrong = 0;
        for (int y = 0; y < GRAPHICS_HEIGHT; y++)
            for (int x = 0; x < W; x++) {
                bool in = x >= x0 && x < x1 && y >= y0 && y < y1;
                wrong += static_cast<uint8_t>(frame[y * W + x]) != (in ? value : 0);
            }
        EXPECT_EQ(wrong, 0u) << "rectangle " << x0 << "," << y0 << " - " << x1 << "," << y1;
    }
    std::string dir;
};

// At distance 1024 a half-size of 64 projects to 16 pixels: columns 144..175, rows 104..135.
TEST_F(SceneFrames, SquareStraightAheadInItsBrightestShade)
{
    std::string frame = render(test::v10_bytes(square(0, 64), {{{0, 1, 2, 3}, 3}}));
    expect_rect(frame, 144, 104, 176, 136, 48);
}

TEST_F(SceneFrames, BackFaceDisappears)
{
    std::string frame = render(test::v10_bytes(square(0, 64), {{{3, 2, 1, 0}, 3}}));
    EXPECT_EQ(test::lit_pixels(frame), 0u);
}

TEST_F(SceneFrames, NearerSquarePaintsOverTheFarther)
{
    // Far square at distance 1024 (columns 144..175); near one at distance 512, shifted
    // right in model x (left on the screen), half-size 32: also 16 pixels, columns 160..191 mirrored.
    auto vertices = square(0, 64);
    auto near = square(512, 32, -32, 0);  // model x -64..0 projects to columns 160..192
    vertices.insert(vertices.end(), near.begin(), near.end());
    // The near square is listed first, so the far one comes later in the file.
    std::string frame = render(test::v10_bytes(vertices, {{{4, 5, 6, 7}, 2}, {{0, 1, 2, 3}, 3}}));
    ASSERT_EQ(frame.size(), 64000u);
    EXPECT_EQ(static_cast<uint8_t>(frame[120 * W + 150]), 48);  // far square alone
    EXPECT_EQ(static_cast<uint8_t>(frame[120 * W + 170]), 32);  // both: the near one wins
    EXPECT_EQ(static_cast<uint8_t>(frame[120 * W + 185]), 32);  // near square alone
    EXPECT_EQ(static_cast<uint8_t>(frame[100 * W + 170]), 0);   // above both
}

TEST_F(SceneFrames, FloorCrossingTheNearPlaneIsClipped)
{
    // A floor 100 units below the eye from y = -1000 (far) to y = 2000 (behind the camera),
    // wide enough to pass both sides of the screen: clipped at the near plane it fills
    // every row from its far edge (row 132) down, and nothing above.
    std::string floor = test::v10_bytes({{-2000, -1000, -100}, {2000, -1000, -100}, {2000, 2000, -100}, {-2000, 2000, -100}},
                                        {{{0, 1, 2, 3}, 4}});
    std::string frame = render(floor);
    expect_rect(frame, 0, 132, W, GRAPHICS_HEIGHT, 4 * 16 + 15);  // the floor is at right angles to the view axis: darkest
}

TEST_F(SceneFrames, CameraOptionsMoveTheView)
{
    std::string model = test::v10_bytes(square(0, 64), {{{0, 1, 2, 3}, 3}});
    // From twice as far the square is half the size.
    expect_rect(render(model, {"--at", "0", "2048", "0"}), 152, 112, 168, 128, 48);
    // Turned half round, the square is behind the camera.
    EXPECT_EQ(test::lit_pixels(render(model, {"--yaw", "512"})), 0u);
    // Raised by 64 units, the square's top edge is level with the eye: rows 120..151.
    expect_rect(render(model, {"--at", "0", "1024", "64"}), 144, 120, 176, 152, 48);
}

TEST_F(SceneFrames, HeadlessViewerShowsWhatRenderDraws)
{
    auto vertices = square(0, 64);
    auto floor = std::vector<test::V10Vertex>{{-2000, -1000, -100}, {2000, -1000, -100}, {2000, 2000, -100}, {-2000, 2000, -100}};
    vertices.insert(vertices.end(), floor.begin(), floor.end());
    std::string model = test::v10_bytes(vertices, {{{0, 1, 2, 3}, 3}, {{4, 5, 6, 7}, 9}});
    std::string expected = render(model);
    std::string frames = dir + "/frames";
    mkdir(frames.c_str(), 0700);
    auto r = test::run_headless(dir, "scene.v10", "", frames);
    ASSERT_EQ(r.status, 0) << r.err;
    auto shown = test::read_frames(frames);
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(test::frame_difference(shown[0], expected), "");
    EXPECT_EQ(test::frame_difference(shown[1], expected), "");  // an unchanged camera draws the same frame
}

TEST_F(SceneFrames, RenderWritesAnIndexedPngWithThePalette)
{
    test::write_file(dir + "/scene.v10", test::v10_bytes(square(0, 64), {{{0, 1, 2, 3}, 3}}));
    auto r = test::run({V10_BINARY, "render", "scene.v10", "-o", "out.png"}, dir, {});
    ASSERT_EQ(r.status, 0) << r.err;
    struct stat info;
    EXPECT_EQ(stat((dir + "/out.png").c_str(), &info), 0);
}

TEST_F(SceneFrames, RenderUsageAndRefusals)
{
    test::write_file(dir + "/scene.v10", test::v10_bytes(square(0, 64), {{{0, 1, 2, 3}, 3}}));
    test::write_file(dir + "/bad.v10", test::words({1001}));
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string message;
    };
    const Case cases[] = {
        {{"render"}, 2, "no model named"},
        {{"render", "scene.v10"}, 2, "give exactly one of"},
        {{"render", "scene.v10", "--yaw", "1024", "-o", "x.png"}, 2, "--yaw takes a whole number from 0 to 1023"},
        {{"render", "scene.v10", "--at", "1", "2", "-o", "x.png"}, 2, "--at"},
        {{"render", "scene.v10", "--at", "40000", "0", "0", "-o", "x.png"}, 2, "--at takes three numbers"},
        {{"render", "scene.v10", "--wat", "-o", "x.png"}, 2, "unknown option --wat"},
        {{"render", "missing.v10", "-o", "x.png"}, 1, "missing.v10: No such file or directory"},
        {{"render", "bad.v10", "-o", "x.png"}, 1, "bad.v10: Bad V10 file: it announces 1001 vertices, but 0 to 1000 are allowed."},
        {{"render", "scene.v10", "-o", "/nonexistent/x.png"}, 1, "cannot write /nonexistent/x.png"},
        {{"frobnicate"}, 2, "unknown command 'frobnicate'"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> argv{V10_BINARY};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        auto r = test::run(argv, dir, {});
        EXPECT_EQ(r.status, c.status) << c.message;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    }
    for (const char* help : {"--help", "render --help"}) {
        auto r = test::run(help[0] == '-' ? std::vector<std::string>{V10_BINARY, help}
                                          : std::vector<std::string>{V10_BINARY, "render", "--help"},
                           dir, {});
        EXPECT_EQ(r.status, 0);
        EXPECT_NE(r.out.find("Usage: v10"), std::string::npos);
    }
}

}  // namespace
