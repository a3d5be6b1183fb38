// Animated GIFs: the grid of moments that keeps a flight's speed, and the
// encoder, whose frames giflib decodes back exactly.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <sys/resource.h>
#include <csignal>
#include <gif_lib.h>
#include <vector>

#include "media/gif.h"
#include "media/gif_decode.h"
#include "media/gif_timing.h"
#include "media/dac_colour.h"
#include "test_support.h"

namespace fs = std::filesystem;

namespace {

constexpr int W = 64, H = 40;

struct Frame {
    std::vector<uint8_t> pixels = std::vector<uint8_t>(W * H);
    uint8_t dac[256][3];
};

Frame pattern(int seed)
{
    Frame f;
    for (int i = 0; i < 256; i++)
        for (int c = 0; c < 3; c++)
            f.dac[i][c] = static_cast<uint8_t>((i * (c + 3) + c * 11) & 0x3F);
    for (int y = 0; y < H; y++)
        for (int x = 0; x < W; x++)
            f.pixels[y * W + x] = static_cast<uint8_t>(((x * 7 + y * 13 + seed) ^ (x / 3)) % 240);  // 240.. unused
    return f;
}

// The frame as a viewer shows it: each index through the widened DAC.
std::vector<uint32_t> colours(const Frame& f)
{
    uint8_t palette[256][3];
    for (int i = 0; i < 256; i++)
        for (int c = 0; c < 3; c++)
            palette[i][c] = widen_dac_component(f.dac[i][c]);
    return test::colours_of(std::string(f.pixels.begin(), f.pixels.end()), palette);
}

TEST(GifTiming, KeepsTheFlightsSpeedWithNoDelayUnderTwoHundredths)
{
    for (int every : {1, 2, 3, 7}) {
        SCOPED_TRACE(every);
        GifTiming timing = gif_timing(every);
        const int64_t candidates = 2000;
        std::vector<int64_t> kept, starts;
        for (int64_t c = 0; c < candidates; c++)
            if (int64_t start; gif_timing_keeps(timing, c, start)) {
                kept.push_back(c);
                starts.push_back(start);
            }
        int64_t end = gif_timing_end_cs(timing, candidates, starts.back());
        double exact_cs = candidates * every * 100 / 70.086;
        EXPECT_NEAR(static_cast<double>(end), exact_cs, exact_cs * 0.01);
        EXPECT_NEAR(static_cast<double>(end), exact_cs, 2.0);
        ASSERT_EQ(starts.front(), 0);
        for (size_t i = 0; i < starts.size(); i++) {
            int64_t next = i + 1 < starts.size() ? starts[i + 1] : end;
            EXPECT_GE(next - starts[i], GIF_MIN_DELAY_CS) << i;
            // The frame shown is the candidate nearest its moment.
            double moment = kept[i] * every * 100 / 70.086;
            EXPECT_LE(std::abs(moment - static_cast<double>(starts[i])), every * 100 / 70.086 / 2 + 0.5 + 1e-9) << i;
        }
        if (every >= 2) {
            EXPECT_EQ(kept.size(), static_cast<size_t>(candidates));  // each is slow enough to show
        } else {
            // Every pass is 1.43 hundredths: frames come at 50 a second.
            EXPECT_NEAR(static_cast<double>(kept.size()), exact_cs / 2, 1.0);
        }
    }
}

// Writes frames into path with a file size limit of 2000 bytes (the limit
// signal ignored, so writes fail as on a full disk); exits with 7 and the
// message when writing failed.
[[noreturn]] void write_past_a_size_limit(const fs::path& path)
{
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit = {2000, 2000};
    setrlimit(RLIMIT_FSIZE, &limit);
    GifWriter gif;
    std::string why;
    bool ok = gif_open(gif, path.string(), W, H, why);
    for (int i = 0; ok && i < 50; i++) {
        Frame next = pattern(i * 17);
        ok = gif_add_frame(gif, next.pixels.data(), next.dac, i * 2, why);
    }
    ok = ok && gif_finish(gif, 100, why);
    gif_abandon(gif);  // as a caller does after a failure
    std::fprintf(stderr, "%s\n", why.c_str());
    std::exit(ok ? 0 : 7);
}

class GifWriterTest : public ::testing::Test {
protected:
    fs::path folder = test::make_temp_dir();
    fs::path path = folder / "out.gif";
    void TearDown() override { fs::remove_all(folder); }

    std::vector<fs::path> files() const
    {
        std::vector<fs::path> names;
        for (const auto& e : fs::directory_iterator(folder))
            names.push_back(e.path().filename());
        return names;
    }
};

TEST_F(GifWriterTest, FramesDecodeBackToTheirColoursAndDelays)
{
    Frame first = pattern(0);
    Frame moved = first;  // a small change in the middle
    for (int y = 10; y < 14; y++)
        for (int x = 20; x < 31; x++)
            moved.pixels[y * W + x] = static_cast<uint8_t>(x + y);
    moved.pixels[10 * W + 25] = first.pixels[10 * W + 25];  // one unchanged pixel inside
    Frame recoloured = moved;  // the palette changes, but of no index shown
    recoloured.dac[250][1] ^= 0x15;
    Frame both = pattern(5);  // everything changes, under yet another palette
    std::memcpy(both.dac, recoloured.dac, sizeof both.dac);
    both.dac[7][0] ^= 1;
    both.dac[both.pixels[3]][2] ^= 2;
    Frame back = first;  // the first palette again

    GifWriter gif;
    std::string error;
    ASSERT_TRUE(gif_open(gif, path.string(), W, H, error)) << error;
    const std::vector<std::pair<const Frame*, int64_t>> shown = {
        {&first, 0}, {&moved, 3}, {&moved, 5}, {&recoloured, 9}, {&both, 12}, {&back, 20}};
    for (auto [frame, start] : shown)
        ASSERT_TRUE(gif_add_frame(gif, frame->pixels.data(), frame->dac, start, error)) << error;
    EXPECT_FALSE(fs::exists(path));  // only under its own name when whole
    ASSERT_TRUE(gif_finish(gif, 27, error)) << error;
    EXPECT_EQ(files(), std::vector<fs::path>{"out.gif"});
    EXPECT_EQ(static_cast<int64_t>(fs::file_size(path)), gif.bytes);

    test::DecodedGif decoded = test::decode_gif(path.string());
    EXPECT_EQ(decoded.width, W);
    EXPECT_EQ(decoded.height, H);
    EXPECT_TRUE(decoded.loops);
    // The repeated frame lengthens the one before it.
    const std::vector<const Frame*> frames = {&first, &moved, &recoloured, &both, &back};
    const std::vector<int> delays = {3, 6, 3, 8, 7};
    ASSERT_EQ(decoded.frames.size(), frames.size());
    for (size_t i = 0; i < frames.size(); i++) {
        SCOPED_TRACE(i);
        EXPECT_TRUE(decoded.frames[i].colours == colours(*frames[i]));
        EXPECT_EQ(decoded.frames[i].delay_cs, delays[i]);
    }
    // Only the changed rectangle is stored; a colour table of its own only
    // where the colours shown are not among the first frame's (a palette
    // change that no pixel shows needs none).
    EXPECT_EQ(decoded.frames[1].rect.left, 20);
    EXPECT_EQ(decoded.frames[1].rect.top, 10);
    EXPECT_EQ(decoded.frames[1].rect.width, 11);
    EXPECT_EQ(decoded.frames[1].rect.height, 4);
    EXPECT_EQ(decoded.frames[2].rect.width * decoded.frames[2].rect.height, 1);  // no pixel changes colour
    const std::vector<bool> local = {false, false, false, true, false};
    for (size_t i = 0; i < local.size(); i++)
        EXPECT_EQ(decoded.frames[i].local_table, local[i]) << i;
}

TEST_F(GifWriterTest, ColoursThatChangeAreDrawnAgainAndTransparencyOnlyWhereSmaller)
{
    Frame first = pattern(0);
    // A palette change of the colour of pixels that keep their index: they
    // must be drawn again, or a viewer would keep the old colour.
    Frame recoloured = first;
    uint8_t v = first.pixels[5 * W + 9];
    recoloured.dac[v][0] ^= 0x20;
    // A frame whose changed rectangle is mostly unchanged: a ring of new
    // pixels around a large untouched middle (transparency is smaller), and
    // a frame whose whole rectangle changes (no transparency to gain).
    Frame ring = recoloured, filled;
    for (int y = 2; y < 38; y++)
        for (int x = 2; x < 62; x++)
            if (y < 4 || y >= 36 || x < 4 || x >= 60)
                ring.pixels[y * W + x] = 255;
    filled = ring;
    for (int y = 2; y < 38; y++)
        for (int x = 2; x < 62; x++)
            filled.pixels[y * W + x] = static_cast<uint8_t>(y * 3 + x * 5 + 1);

    GifWriter gif;
    std::string error;
    ASSERT_TRUE(gif_open(gif, path.string(), W, H, error)) << error;
    int64_t start = 0;
    for (const Frame* f : {&first, &recoloured, &ring, &filled}) {
        ASSERT_TRUE(gif_add_frame(gif, f->pixels.data(), f->dac, start, error)) << error;
        start += 2;
    }
    ASSERT_TRUE(gif_finish(gif, start, error)) << error;
    test::DecodedGif decoded = test::decode_gif(path.string());
    ASSERT_EQ(decoded.frames.size(), 4u);
    EXPECT_TRUE(decoded.frames[1].colours == colours(recoloured));
    EXPECT_TRUE(decoded.frames[2].colours == colours(ring));
    EXPECT_TRUE(decoded.frames[3].colours == colours(filled));
    // Every pixel of index v changed colour, so each lies in the stored
    // rectangle.
    const test::DecodedFrame& f = decoded.frames[1];
    for (int y = 0; y < H; y++)
        for (int x = 0; x < W; x++)
            if (first.pixels[y * W + x] == v) {
                EXPECT_TRUE(x >= f.rect.left && x < f.rect.left + f.rect.width && y >= f.rect.top &&
                            y < f.rect.top + f.rect.height);
            }
    EXPECT_NE(decoded.frames[2].transparent, -1);
    EXPECT_EQ(decoded.frames[3].transparent, -1);
}

TEST_F(GifWriterTest, AStillFlightIsOneFrameShownForTheWholeFlight)
{
    Frame still = pattern(3);
    GifWriter one, many;
    std::string error;
    fs::path one_path = folder / "one.gif";
    ASSERT_TRUE(gif_open(one, one_path.string(), W, H, error));
    ASSERT_TRUE(gif_add_frame(one, still.pixels.data(), still.dac, 0, error));
    ASSERT_TRUE(gif_finish(one, 2, error));
    ASSERT_TRUE(gif_open(many, path.string(), W, H, error));
    for (int64_t t = 0; t < 100000; t += 2)  // longer than one delay can hold
        ASSERT_TRUE(gif_add_frame(many, still.pixels.data(), still.dac, t, error));
    ASSERT_TRUE(gif_finish(many, 100000, error));
    EXPECT_LE(fs::file_size(path), fs::file_size(one_path) + 40);
    test::DecodedGif decoded = test::decode_gif(path.string());
    EXPECT_EQ(test::total_delay_cs(decoded), 100000);
    ASSERT_EQ(decoded.frames.size(), 2u);  // 65535 hundredths, then a frame that changes nothing
    EXPECT_TRUE(decoded.frames[1].colours == colours(still));
}

TEST_F(GifWriterTest, FailuresLeaveNoFileUnderTheName)
{
    GifWriter gif;
    std::string error;
    EXPECT_FALSE(gif_open(gif, (folder / "missing" / "out.gif").string(), W, H, error));
    EXPECT_NE(error.find("missing/out.gif"), std::string::npos) << error;

    // Nothing added.
    ASSERT_TRUE(gif_open(gif, path.string(), W, H, error));
    EXPECT_FALSE(gif_finish(gif, 10, error));
    EXPECT_TRUE(files().empty());

    // Abandoned half way, and a disk that fills up (a file size limit).
    Frame f = pattern(1);
    ASSERT_TRUE(gif_open(gif, path.string(), W, H, error));
    ASSERT_TRUE(gif_add_frame(gif, f.pixels.data(), f.dac, 0, error));
    gif_abandon(gif);
    EXPECT_TRUE(files().empty());
    EXPECT_EXIT(write_past_a_size_limit(path),
        ::testing::ExitedWithCode(7), "cannot write .*out.gif: File too large");
    EXPECT_TRUE(files().empty());
}

}  // namespace

TEST_F(GifWriterTest, FewColoursMakeASmallGlobalTable)
{
    // Three indices, two of them of one colour, then a square of a third
    // colour: the global table holds the smallest power of two of entries
    // that holds the colours used, each once.
    Frame first = pattern(0);
    for (int i = 0; i < W * H; i++)
        first.pixels[i] = static_cast<uint8_t>(i % 7 == 0 ? 200 : i % 5 == 0 ? 17 : 9);
    std::memcpy(first.dac[17], first.dac[200], 3);
    Frame second = first;
    for (int y = 5; y < 9; y++)
        for (int x = 5; x < 9; x++)
            second.pixels[y * W + x] = 100;
    GifWriter gif;
    std::string error;
    ASSERT_TRUE(gif_open(gif, path.string(), W, H, error)) << error;
    ASSERT_TRUE(gif_add_frame(gif, first.pixels.data(), first.dac, 0, error)) << error;
    ASSERT_TRUE(gif_add_frame(gif, second.pixels.data(), second.dac, 4, error)) << error;
    ASSERT_TRUE(gif_finish(gif, 10, error)) << error;

    int status = 0;
    GifFileType* file = DGifOpenFileName(path.string().c_str(), &status);
    ASSERT_NE(file, nullptr);
    ASSERT_NE(file->SColorMap, nullptr);
    EXPECT_EQ(file->SColorMap->ColorCount, 4);
    DGifCloseFile(file, &status);
    test::DecodedGif decoded = test::decode_gif(path.string());
    ASSERT_EQ(decoded.frames.size(), 2u);
    EXPECT_TRUE(decoded.frames[0].colours == colours(first));
    EXPECT_TRUE(decoded.frames[1].colours == colours(second));
    EXPECT_FALSE(decoded.frames[1].local_table);
    EXPECT_EQ(decoded.frames[1].rect.width, 4);
    EXPECT_EQ(decoded.frames[0].delay_cs, 4);
    EXPECT_EQ(decoded.frames[1].delay_cs, 6);
}

TEST_F(GifWriterTest, FramesWrittenBeforeTheTableGrewAreChosenAgain)
{
    // Hundreds of frames in three colours (a table of 2 bits), among them
    // one of a palette of its own showing a colour of the first palette not
    // used yet, which the global table comes to hold only near the end,
    // when forty more colours (6 bits) come: every frame still shows its
    // colours for its time, and the one of its own palette is drawn with
    // the global table after all.
    Frame first = pattern(0);
    for (int i = 0; i < W * H; i++)
        first.pixels[i] = static_cast<uint8_t>(1 + i % 3);
    std::vector<Frame> frames = {first};
    for (int k = 1; k < 700; k++) {
        Frame next = frames.back();
        std::memcpy(next.dac, first.dac, sizeof next.dac);
        int x = k * 7 % 62, y = k * 3 % 38;
        for (int dy = 0; dy < 2; dy++)
            for (int dx = 0; dx < 2; dx++)
                next.pixels[(y + dy) * W + x + dx] = static_cast<uint8_t>(1 + (k + dx + dy) % 3);
        if (k == 5) {
            next.dac[7][0] ^= 0x11;  // a palette of its own
            next.pixels[0] = 45;
        }
        if (k == 6)
            next.pixels[0] = 1;
        if (k == 690)
            for (int i = 0; i < 45; i++)
                next.pixels[W * 20 + i] = static_cast<uint8_t>(i + 4);  // 4 .. 48, 45 among them
        frames.push_back(next);
    }
    GifWriter gif;
    std::string error;
    ASSERT_TRUE(gif_open(gif, path.string(), W, H, error)) << error;
    for (size_t k = 0; k < frames.size(); k++)
        ASSERT_TRUE(gif_add_frame(gif, frames[k].pixels.data(), frames[k].dac, static_cast<int64_t>(k) * 2, error))
            << error;
    ASSERT_TRUE(gif_finish(gif, static_cast<int64_t>(frames.size()) * 2, error)) << error;

    test::DecodedGif decoded = test::decode_gif(path.string());
    EXPECT_EQ(test::total_delay_cs(decoded), static_cast<int>(frames.size()) * 2);
    std::vector<std::vector<uint32_t>> expected;
    for (const Frame& f : frames)
        if (expected.empty() || colours(f) != expected.back())
            expected.push_back(colours(f));
    ASSERT_EQ(decoded.frames.size(), expected.size());
    for (size_t i = 0; i < expected.size(); i++)
        ASSERT_TRUE(decoded.frames[i].colours == expected[i]) << i;
    // The frame of its own palette draws with the global table after all.
    EXPECT_FALSE(decoded.frames[5].local_table);
    int status = 0;
    GifFileType* file = DGifOpenFileName(path.string().c_str(), &status);
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(file->SColorMap->ColorCount, 64);
    DGifCloseFile(file, &status);
}

TEST_F(GifWriterTest, FramesOfEveryKindDecodeBackToTheirColours)
{
    // Random frames: small and large changes, few and many colours, palette
    // changes shown and not, noise in 256 colours, frames that change
    // nothing; whichever form each takes, it shows its colours.
    uint32_t seed = 12345;
    auto next = [&] { return (seed = seed * 1103515245u + 12345u) >> 16; };
    Frame f = pattern(0);
    std::vector<Frame> frames;
    for (int k = 0; k < 120; k++) {
        switch (next() % 6) {
        case 0:  // noise over a rectangle
        case 1: {
            int x0 = static_cast<int>(next() % W), y0 = static_cast<int>(next() % H);
            int x1 = x0 + static_cast<int>(next() % (W - x0)), y1 = y0 + static_cast<int>(next() % (H - y0));
            int colours = 1 + static_cast<int>(next() % 256);
            for (int y = y0; y <= y1; y++)
                for (int x = x0; x <= x1; x++)
                    f.pixels[y * W + x] = static_cast<uint8_t>(next() % colours);
            break;
        }
        case 2:  // a flat rectangle
            for (int y = static_cast<int>(next() % H), n = 0; y < H && n < 9; y++, n++)
                std::memset(f.pixels.data() + y * W, static_cast<int>(next() % 256), W / 2);
            break;
        case 3:  // some palette entries change
            for (int n = 0; n < 3; n++)
                f.dac[next() % 256][next() % 3] = static_cast<uint8_t>(next() % 64);
            break;
        case 4:  // back to the first palette
            std::memcpy(f.dac, pattern(0).dac, sizeof f.dac);
            break;
        default:  // the same again
            break;
        }
        frames.push_back(f);
    }
    GifWriter gif;
    std::string error;
    ASSERT_TRUE(gif_open(gif, path.string(), W, H, error)) << error;
    for (size_t k = 0; k < frames.size(); k++)
        ASSERT_TRUE(gif_add_frame(gif, frames[k].pixels.data(), frames[k].dac, static_cast<int64_t>(k) * 3, error))
            << error;
    ASSERT_TRUE(gif_finish(gif, static_cast<int64_t>(frames.size()) * 3, error)) << error;
    test::DecodedGif decoded = test::decode_gif(path.string());
    EXPECT_EQ(test::total_delay_cs(decoded), static_cast<int>(frames.size()) * 3);
    // What shows at each frame's moment is that frame.
    size_t shown = 0;
    int ends = decoded.frames.empty() ? 0 : decoded.frames[0].delay_cs;
    for (size_t k = 0; k < frames.size(); k++) {
        SCOPED_TRACE(k);
        while (static_cast<int>(k) * 3 >= ends && shown + 1 < decoded.frames.size())
            ends += decoded.frames[++shown].delay_cs;
        ASSERT_LT(static_cast<int>(k) * 3, ends);
        EXPECT_TRUE(decoded.frames[shown].colours == colours(frames[k]));
    }
}
