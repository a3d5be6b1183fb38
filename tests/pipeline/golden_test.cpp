// Golden frames: every frame of the benchmark flights, drawn from a fresh
// load, hashed twice: its pixels, and the per-frame table values that the
// stages write (view vertices and normals, outlines with their screen
// points, depths, shades, the visible list in drawing order, and the edge
// tables after the frame's last fill). The hashes were taken from the
// straightforward pipeline; a faster one must give the same. Every frame is
// also held, value by value and pixel by pixel, to the plain frame of
// reference/, so the flights keep their meaning if the hashes are ever
// taken again.
//
// To write them again (only from a pipeline known to be right):
//   SKYROAM_GOLDEN_UPDATE=1 build/tests/skyroam_tests --gtest_filter='Flights/Golden*'
#include <gtest/gtest.h>

#include <cctype>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "bench/flight.h"
#include "display/fill.h"
#include "display/video.h"
#include "pipeline/pipeline.h"
#include "platform/pc_host.h"
#include "reference/compare.h"
#include "reference/frame.h"
#include "scene/tables.h"

namespace {

const std::string GOLDEN_DIR = TEST_DATA_DIR "/golden/";
const std::string PATHS_DIR = BENCH_DIR "/paths/";

// 64-bit FNV-1a over bytes.
class Hash {
public:
    void bytes(const void* data, size_t size)
    {
        const uint8_t* p = static_cast<const uint8_t*>(data);
        for (size_t i = 0; i < size; i++)
            value = (value ^ p[i]) * PRIME;
    }
    void word(int32_t v) { bytes(&v, sizeof v); }
    uint64_t value = OFFSET;

private:
    static constexpr uint64_t OFFSET = 14695981039346656037ull;
    static constexpr uint64_t PRIME = 1099511628211ull;
};

uint64_t pixels_hash()
{
    Hash h;
    h.bytes(back_buffer, sizeof back_buffer);
    return h.value;
}

uint64_t tables_hash()
{
    Hash h;
    for (int i = 0; i < vertex_count; i++) {
        const Vertex& v = vertex_table[i];
        for (int32_t w : {v.vx, v.vy, v.vz})
            h.word(w);
    }
    for (int i = 0; i < polygon_count; i++) {
        const Polygon& p = polygon_table[i];
        for (int32_t w : {p.shade, p.depth, p.clip_count, p.view_normal.x, p.view_normal.y, p.view_normal.z})
            h.word(w);
        for (int k = 0; k < p.clip_count; k++) {
            const ClipVertex& c = p.clip[k];
            for (int32_t w : {c.x, c.y, c.z, c.sx, c.sy, c.sz})
                h.word(w);
        }
    }
    h.word(visible_count);
    for (int i = 0; i < visible_count; i++)
        h.word(visible_list[i]);
    for (int y = 0; y < SCREEN_HEIGHT; y++) {
        h.word(edge_left[y]);
        h.word(edge_right[y]);
    }
    return h.value;
}

std::string frame_line(size_t frame, uint64_t pixels, uint64_t tables)
{
    char line[64];
    std::snprintf(line, sizeof line, "%zu %016" PRIx64 " %016" PRIx64, frame, pixels, tables);
    return line;
}

struct Flight {
    const char* scene;  // tests/data/golden/SCENE.v10, a copy pinned for these hashes
    const char* path;   // bench/paths/PATH.replay
};

// The bundled city and v10 city's smaller ones along the benchmark
// flight, and a town of boxes with many polygons beside the view.
const Flight FLIGHTS[] = {
    {"city", "city"},
    {"city-100", "city"},
    {"city-300", "city"},
    {"boxes-1000", "boxes"},
};

// The flight's lines, one per frame, drawn from a fresh load; a frame that
// differs from the plain one is a failure.
std::vector<std::string> fly(const Flight& flight)
{
    const std::string scene = flight.scene;
    std::vector<Camera> cameras;
    std::string error;
    clear_scene();
    pc_host = nullptr;
    EXPECT_TRUE(load_flight_scene(GOLDEN_DIR + scene + ".v10", error)) << error;
    EXPECT_TRUE(load_flight_path(PATHS_DIR + flight.path + ".replay", cameras, error)) << error;
    std::vector<std::string> lines;
    size_t unlike_plain = 0;
    for (size_t f = 0; f < cameras.size(); f++) {
        camera = cameras[f];
        render_frame();
        lines.push_back(frame_line(f, pixels_hash(), tables_hash()));
        reference::render_frame();
        if (std::string d = reference::first_difference(); !d.empty() && ++unlike_plain <= 5)
            ADD_FAILURE() << "frame " << f << " is not the plain frame: " << d;
    }
    EXPECT_EQ(unlike_plain, 0u) << "frames that differ from the plain frame";
    return lines;
}

class Golden : public ::testing::TestWithParam<Flight> {};

TEST_P(Golden, FlightMatchesItsHashes)
{
    const std::string hashes = GOLDEN_DIR + GetParam().scene + ".hashes";
    std::vector<std::string> lines = fly(GetParam());
    ASSERT_FALSE(lines.empty());
    if (std::getenv("SKYROAM_GOLDEN_UPDATE")) {
        std::ofstream out(hashes);
        for (const std::string& l : lines)
            out << l << '\n';
        ASSERT_TRUE(out.good()) << "cannot write " << hashes;
        GTEST_SKIP() << "wrote " << hashes;
    }
    std::ifstream in(hashes);
    ASSERT_TRUE(in) << "cannot read " << hashes;
    std::vector<std::string> expected;
    for (std::string l; std::getline(in, l);)
        expected.push_back(l);
    ASSERT_EQ(lines.size(), expected.size());
    size_t wrong = 0;
    for (size_t f = 0; f < lines.size(); f++)
        if (lines[f] != expected[f] && ++wrong <= 5)
            ADD_FAILURE() << "frame " << f << ": got " << lines[f] << ", expected " << expected[f];
    EXPECT_EQ(wrong, 0u) << "frames that differ";
}

std::string test_name(const ::testing::TestParamInfo<Flight>& info)
{
    std::string name;
    for (const char* c = info.param.scene; *c; c++)
        if (std::isalnum(static_cast<unsigned char>(*c)))
            name += *c;
    return name;
}

INSTANTIATE_TEST_SUITE_P(Flights, Golden, ::testing::ValuesIn(FLIGHTS), test_name);

}  // namespace
