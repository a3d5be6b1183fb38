// v10 fly: a replay flown by the viewer itself, into an animated GIF whose
// frames are those the headless host presents, at the flight's own speed.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <sys/stat.h>
#include <string>
#include <vector>

#include "media/dac_colour.h"
#include "media/gif_decode.h"
#include "media/png.h"
#include "platform/pc.h"
#include "test_support.h"

namespace fs = std::filesystem;

namespace {

constexpr double PASSES_PER_CS = VGA_REFRESH_HZ / 100;

// A flight from the start camera: Enter leaves the help screen, then a
// slow turn to the right while flying forward, so every frame differs.
std::string turning_flight(int passes)
{
    std::string replay = "# typed at the prompt: city.v10\n13 0 0\n- 32 -64\n";
    for (int i = 1; i < passes; i++)
        replay += "- 0 0\n";
    return replay;
}

class FlyCommand : public ::testing::Test {
protected:
    fs::path folder = test::make_temp_dir();
    void SetUp() override { fs::copy_file(fs::path(SOURCE_DIR) / "data" / "city.v10", folder / "city.v10"); }
    void TearDown() override { fs::remove_all(folder); }

    test::RunResult fly(const std::string& replay, const std::vector<std::string>& options)
    {
        test::write_file((folder / "flight.replay").string(), replay);
        std::vector<std::string> argv = {V10_BINARY, "fly", "city.v10", "flight.replay"};
        argv.insert(argv.end(), options.begin(), options.end());
        return test::run(argv, folder.string(), {});
    }

    // The frames the headless host presents for the same replay.
    std::vector<std::string> headless_frames(const std::string& replay)
    {
        fs::create_directory(folder / "headless");
        test::RunResult r = test::run_headless(folder.string(), "city.v10", replay, (folder / "headless").string());
        EXPECT_EQ(r.status, 0) << r.err;
        return test::read_frames((folder / "headless").string());
    }

    std::vector<std::string> files() const
    {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(folder))
            names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
};

// The passes nearest a moment: one, or two when it lies half way.
std::vector<size_t> nearest_passes(double cs, size_t count)
{
    double pass = cs * PASSES_PER_CS;
    double low = std::floor(pass);
    std::vector<size_t> passes;
    if (std::abs(pass - low - 0.5) < 1e-6)
        passes = {static_cast<size_t>(low), static_cast<size_t>(low) + 1};
    else
        passes = {static_cast<size_t>(std::llround(pass))};
    for (size_t& p : passes)
        p = std::min(p, count - 1);
    return passes;
}

TEST_F(FlyCommand, GifShowsTheHeadlessFramesNearestEachMomentAtTheFlightsSpeed)
{
    const std::string replay = turning_flight(420);
    std::vector<std::string> expected = headless_frames(replay);
    ASSERT_EQ(expected.size(), 422u);  // the first frame, a pass for each line after the first, the pass that reads ESC
    test::RunResult r = fly(replay, {"-o", "flight.gif"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("flight.gif: 422 passes in 6.02 s"), std::string::npos) << r.out;

    test::DecodedGif gif = test::decode_gif((folder / "flight.gif").string());
    EXPECT_EQ(gif.width, 320);
    EXPECT_EQ(gif.height, 200);
    EXPECT_TRUE(gif.loops);
    ASSERT_GT(gif.frames.size(), 200u);

    // The palette is the DAC of the flight, widened as in the PNG frames.
    std::string pixels, error;
    int w, h;
    uint8_t palette[256][3];
    ASSERT_TRUE(read_indexed_png((folder / "headless" / "frame-000000.png").string(), pixels, w, h, palette, error));
    EXPECT_EQ(palette[16][0], widen_dac_component(59));  // the first shade of the light grey ramp

    // At every moment of the GIF's 2-hundredth grid the frame shown is the
    // headless frame of the pass nearest that moment, with its palette.
    int total = test::total_delay_cs(gif), start = 0, wrong_frames = 0;
    size_t k = 0;
    for (int t = 0; t < total; t += 2) {
        while (start + gif.frames[k].delay_cs <= t)
            start += gif.frames[k++].delay_cs;
        bool found = false;
        for (size_t p : nearest_passes(t, expected.size()))
            found |= gif.frames[k].colours == test::colours_of(expected[p], palette);
        wrong_frames += !found;
    }
    EXPECT_EQ(wrong_frames, 0);

    // The delays add up to the flight at 70.086 passes a second, none under 2.
    double seconds = expected.size() / 70.086;
    EXPECT_NEAR(total / 100.0, seconds, seconds * 0.01);
    for (const test::DecodedFrame& f : gif.frames)
        EXPECT_GE(f.delay_cs, 2);
    EXPECT_LT(fs::file_size(folder / "flight.gif"), 1500000u);  // a turning flight stays within a sane size
    EXPECT_EQ(files(), (std::vector<std::string>{"city.v10", "flight.gif", "flight.replay", "headless"}));
}

TEST_F(FlyCommand, EveryKthPassFromAndToAndScaledFrames)
{
    const std::string replay = turning_flight(200);
    std::vector<std::string> expected = headless_frames(replay);

    // --every 3 from pass 5: each kept pass shown for 3 passes' time.
    test::RunResult r = fly(replay, {"--from", "5", "--to", "150", "--every", "3", "-o", "every.gif"});
    ASSERT_EQ(r.status, 0) << r.err;
    test::DecodedGif gif = test::decode_gif((folder / "every.gif").string());
    std::string pixels, error;
    int w, h;
    uint8_t palette[256][3];
    ASSERT_TRUE(read_indexed_png((folder / "headless" / "frame-000000.png").string(), pixels, w, h, palette, error));
    int start = 0;
    for (const test::DecodedFrame& f : gif.frames) {
        long candidate = std::lround(start / (300 / 70.086));
        EXPECT_TRUE(f.colours == test::colours_of(expected[5 + 3 * candidate], palette)) << "at " << start;
        start += f.delay_cs;
    }
    // Passes 5, 8, ..., 149: 49 frames, the last shown until pass 150 is over.
    EXPECT_NEAR(start, (150 - 5 + 1) / 0.70086, 1.0);

    // -o DIR/: the PNG files of SKYROAM_FRAMES, named by their pass.
    r = fly(replay, {"--from", "10", "--to", "40", "--every", "10", "-o", "frames/"});
    ASSERT_EQ(r.status, 0) << r.err;
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(folder / "frames"))
        names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"frame-000010.png", "frame-000020.png", "frame-000030.png",
                                               "frame-000040.png"}));
    for (const std::string& name : names)
        EXPECT_EQ(test::read_file((folder / "frames" / name).string()),
                  test::read_file((folder / "headless" / name).string()))
            << name;

    // --scale 2 --aspect: nearest neighbour into the window's 4:3 shape.
    r = fly(replay, {"--from", "60", "--to", "60", "--scale", "2", "--aspect", "-o", "big/"});
    ASSERT_EQ(r.status, 0) << r.err;
    ASSERT_TRUE(read_indexed_png((folder / "big" / "frame-000060.png").string(), pixels, w, h, palette, error));
    ASSERT_EQ(w, 640);
    ASSERT_EQ(h, 480);
    int wrong = 0;
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++)
            wrong += pixels[y * w + x] != expected[60][((2 * y + 1) * 200 / 960) * 320 + x / 2];
    EXPECT_EQ(wrong, 0);
}

TEST_F(FlyCommand, AStillFlightIsOneFrame)
{
    std::string replay = "13 0 0\n";
    for (int i = 0; i < 700; i++)
        replay += "- 0 0\n";
    ASSERT_EQ(fly(replay, {"-o", "still.gif"}).status, 0);
    ASSERT_EQ(fly(replay, {"--to", "0", "-o", "first.gif"}).status, 0);
    // Ten seconds of the same frame cost no more than the frame alone.
    EXPECT_LE(fs::file_size(folder / "still.gif"), fs::file_size(folder / "first.gif") + 16);
    test::DecodedGif gif = test::decode_gif((folder / "still.gif").string());
    ASSERT_EQ(gif.frames.size(), 1u);
    EXPECT_NEAR(gif.frames[0].delay_cs, 702 / 0.70086, 1.0);
}

// The viewer finds the model in its own folder, however the names are
// given and wherever v10 fly is run from, and the folder run from is kept.
TEST_F(FlyCommand, TheModelsFolderIsTheViewersWhereverTheCommandRuns)
{
    const std::string replay = turning_flight(30);
    ASSERT_EQ(fly(replay, {"-o", "here.gif"}).status, 0);
    fs::create_directory(folder / "elsewhere");
    const std::string model = (folder / "city.v10").string(), flight = (folder / "flight.replay").string();
    test::RunResult r = test::run({V10_BINARY, "fly", model, flight, "-o", "there.gif"}, (folder / "elsewhere").string(), {});
    ASSERT_EQ(r.status, 0) << r.err;
    r = test::run({V10_BINARY, "fly", "../city.v10", "../flight.replay", "-o", "../relative.gif"},
                  (folder / "elsewhere").string(), {});
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string here = test::read_file((folder / "here.gif").string());
    EXPECT_EQ(test::read_file((folder / "elsewhere" / "there.gif").string()), here);
    EXPECT_EQ(test::read_file((folder / "relative.gif").string()), here);
    // A model the viewer cannot find from its folder is refused, not flown.
    r = test::run({V10_BINARY, "fly", "missing/city.v10", flight, "-o", "none.gif"}, (folder / "elsewhere").string(), {});
    EXPECT_NE(r.status, 0);
    EXPECT_FALSE(fs::exists(folder / "elsewhere" / "none.gif"));
}

TEST_F(FlyCommand, BadInputWritesNothing)
{
    fs::create_directory(folder / "out");
    test::write_file((folder / "a-file").string(), "");
    struct Case {
        const char* what;
        std::string replay;
        std::vector<std::string> options;
        int status;
        std::string message;
    };
    const Case cases[] = {
        {"malformed line", "13 0 0\n- 1 2\n- x 0\n", {"-o", "out/flight.gif"}, 2,
         "v10 fly: flight.replay: line 3: horizontal motion 'x' is not a whole number"},
        {"missing folder", turning_flight(20), {"-o", "missing/flight.gif"}, 1,
         "v10 fly: cannot write " + (folder / "missing/flight.gif").string() + ": No such file or directory"},
        {"file as folder", turning_flight(20), {"-o", "a-file/flight.gif"}, 1, "Not a directory"},
        {"frames under a missing folder", turning_flight(20), {"-o", "missing/frames/"}, 1,
         "cannot make the folder"},
        {"no pass in range", turning_flight(20), {"--from", "500", "-o", "out/flight.gif"}, 1,
         "the flight has 22 passes, none from pass 500 on: nothing written"},
        {"no output", turning_flight(20), {}, 2, "no output"},
        {"not a GIF", turning_flight(20), {"-o", "out/flight.png"}, 2, "-o takes a file ending in .gif"},
        {"to before from", turning_flight(20), {"--from", "9", "--to", "3", "-o", "out/f.gif"}, 2, "--to comes before"},
        {"scale", turning_flight(20), {"--scale", "5", "-o", "out/f.gif"}, 2, "--scale takes 1, 2, 3 or 4"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        test::RunResult r = fly(c.replay, c.options);
        EXPECT_EQ(r.status, c.status) << r.err;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        EXPECT_TRUE(fs::is_empty(folder / "out"));
    }
    EXPECT_FALSE(fs::exists(folder / "missing"));

    // A disk that fills up half way (a file size limit, its signal ignored
    // as a full disk sends none): no file under the name, no part left.
    test::write_file((folder / "flight.replay").string(), turning_flight(400));
    test::RunResult full = test::run({"/bin/bash", "-c",
                                      "trap '' XFSZ; ulimit -f 64; exec \"$0\" fly city.v10 flight.replay -o out/full.gif",
                                      V10_BINARY},
                                     folder.string(), {});
    EXPECT_EQ(full.status, 1) << full.err;
    EXPECT_NE(full.err.find("out/full.gif: File too large"), std::string::npos) << full.err;
    EXPECT_TRUE(fs::is_empty(folder / "out"));

    test::RunResult help = test::run({V10_BINARY, "fly", "--help"}, folder.string(), {});
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.out.rfind("Usage: v10 fly MODEL.v10 REPLAY", 0), 0u) << help.out;
}

// The GIF lasts as long as the flight from --from to its end or --to,
// whatever --every keeps: the last kept pass is shown until the flight is
// over, not --every passes past it.
TEST_F(FlyCommand, TheGifEndsWhereTheFlightEnds)
{
    const std::string replay = turning_flight(40);  // 42 passes
    struct Case {
        std::vector<std::string> options;
        int passes;
    };
    const Case cases[] = {
        {{"--every", "1"}, 42},
        {{"--every", "5"}, 42},
        {{"--every", "41"}, 42},
        {{"--every", "2000000000"}, 42},
        {{"--from", "30", "--every", "7"}, 12},
        {{"--to", "10", "--every", "4"}, 11},
    };
    for (const Case& c : cases) {
        std::vector<std::string> options = c.options;
        SCOPED_TRACE(options[options.size() - 1]);
        options.insert(options.end(), {"-o", "end.gif"});
        test::RunResult r = fly(replay, options);
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_NE(r.out.find("end.gif: " + std::to_string(c.passes) + " passes in "), std::string::npos) << r.out;
        test::DecodedGif gif = test::decode_gif((folder / "end.gif").string());
        EXPECT_NEAR(test::total_delay_cs(gif), c.passes / 0.70086, 2.0);
    }
    // --to ends the flight there: the rest of a long replay is not flown.
    test::RunResult r = fly(turning_flight(200000), {"--to", "10", "-o", "short.gif"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("short.gif: 11 passes in 0.16 s"), std::string::npos) << r.out;
}

// Ended by a signal half way, fly leaves no part of its GIF or frames and
// no folder of its own, and an output that was there stays as it was.
TEST_F(FlyCommand, AnInterruptedFlightLeavesNothing)
{
    fs::create_directories(folder / "out");
    fs::create_directories(folder / "tmp");
    test::write_file((folder / "out/old.gif").string(), "old");
    test::write_file((folder / "flight.replay").string(), turning_flight(1000000));
    struct Case {
        const char* signal;
        const char* output;
        const char* partial;  // what shows the flight is under way
    };
    const Case cases[] = {
        {"TERM", "out/old.gif", "out/old.gif.part-*"},
        {"HUP", "out/new.gif", "out/new.gif.part-*"},
        {"TERM", "-", "tmp/v10-fly-*/flight.gif.part-*"},
        {"TERM", "out/frames/", "out/frames/frame-000050.png"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.signal) + " " + c.output);
        std::string script = std::string("TMPDIR=$PWD/tmp \"$0\" fly city.v10 flight.replay -o ") + c.output +
                             " >/dev/null & pid=$!; for i in $(seq 3000); do ls " + c.partial +
                             " >/dev/null 2>&1 && break; sleep 0.01; done; kill -" + c.signal +
                             " $pid; wait $pid; echo $?";
        test::RunResult r = test::run({"/bin/bash", "-c", script, V10_BINARY}, folder.string(), {});
        EXPECT_EQ(r.out, std::to_string(128 + (std::string(c.signal) == "TERM" ? SIGTERM : SIGHUP)) + "\n")
            << r.err;
        EXPECT_TRUE(fs::is_empty(folder / "tmp"));
        std::vector<std::string> left;
        for (const auto& e : fs::recursive_directory_iterator(folder / "out"))
            if (e.path().filename().string().find(".part") != std::string::npos)
                left.push_back(e.path().string());
        EXPECT_TRUE(left.empty()) << left.front();
        EXPECT_EQ(test::read_file((folder / "out/old.gif").string()), "old");
        EXPECT_FALSE(fs::exists(folder / "out/new.gif"));
    }
}

// The GIF goes where -o points, as every command's output does: - is
// standard output (the summary then goes to standard error), a link's
// target is replaced, a FIFO is written through.
TEST_F(FlyCommand, TheGifGoesWhereOutputPoints)
{
    std::string replay = turning_flight(40);
    fs::create_directory(folder / "out");
    test::RunResult plain = fly(replay, {"-o", "out/plain.gif"});
    ASSERT_EQ(plain.status, 0) << plain.err;
    std::string gif = test::read_file((folder / "out/plain.gif").string());
    ASSERT_EQ(gif.rfind("GIF89a", 0), 0u);

    test::RunResult out = fly(replay, {"-o", "-"});
    EXPECT_EQ(out.status, 0) << out.err;
    EXPECT_EQ(out.out, gif);
    EXPECT_NE(out.err.find("standard output: "), std::string::npos) << out.err;

    fs::create_symlink("target.gif", folder / "out/link.gif");
    test::RunResult linked = fly(replay, {"-o", "out/link.gif"});
    EXPECT_EQ(linked.status, 0) << linked.err;
    EXPECT_TRUE(fs::is_symlink(folder / "out/link.gif"));
    EXPECT_EQ(test::read_file((folder / "out/target.gif").string()), gif);

    std::string fifo = (folder / "out/pipe").string();
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    test::RunResult piped = test::run({"/bin/bash", "-c",
                                       "cat out/pipe > out/through & \"$0\" fly city.v10 flight.replay -o out/pipe; "
                                       "status=$?; wait; exit $status",
                                       V10_BINARY},
                                      folder.string(), {});
    EXPECT_EQ(piped.status, 0) << piped.err;
    EXPECT_EQ(test::read_file((folder / "out/through").string()), gif);
    EXPECT_TRUE(fs::is_fifo(fifo));
}

}  // namespace
