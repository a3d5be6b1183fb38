// skyroam_bench: the cost of a frame along fixed flights, next to the
// memory floor (clear and copy one screen) and an OpenGL software peer.
//
//   skyroam_bench [benchmark flags] [--reps N] [--peer-reps N]
//                 [--peer-threads 0|default] --scene NAME MODEL.v10 PATH.replay ...
//
// Every figure is per frame: each frame of a path is timed REPS times, the
// median of those is the frame's time, and a benchmark reports the median
// (median_ns) and the mean (mean_ns) of the frame times over the path.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "bench/flight.h"
#include "bench/gl_peer.h"
#include "display/fill.h"
#include "display/paint.h"
#include "display/video.h"
#include "pipeline/outline.h"
#include "pipeline/pipeline.h"
#include "platform/pc.h"
#include "platform/pc_host.h"
#include "scene/tables.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int DEFAULT_REPS = 15;
constexpr int DEFAULT_PEER_REPS = 5;
constexpr int FLOOR_SAMPLES = 4096;
constexpr int CLOCK_SAMPLES = 100000;
constexpr int CHANNELS = 4;

struct Scene {
    std::string name, model, path;
    std::vector<Camera> cameras;
};

struct Stage {
    const char* name;
    void (*run)();
};

void clear_back_buffer() { std::memset(back_buffer, 0, sizeof back_buffer); }

void present() { pc_present_frame(back_buffer); }

// render_frame's steps in order, draw_frame split into its two parts.
// outline_polygons clips, projects, culls, keys and shades the polygons,
// and order_visible sorts them.
constexpr Stage STAGES[] = {
    {"transform_vertices", transform_vertices}, {"rotate_normals", rotate_normals},
    {"outline_polygons", outline_polygons},     {"order_visible", order_visible},
    {"paint", paint_frame},
    {"present", present},
};
constexpr int STAGE_COUNT = sizeof STAGES / sizeof STAGES[0];
constexpr int FIRST_DRAWING_STAGE = 4;  // paint

// Settings from the command line, and the scenes' camera paths; written
// by main before any benchmark runs.
std::vector<Scene> scenes;
int reps = DEFAULT_REPS;
int peer_reps = DEFAULT_PEER_REPS;
bool peer_default_threads = false;
// The median cost of reading the clock twice, taken off every sample;
// written by measure_clock_overhead.
double clock_overhead_ns;

double median(std::vector<double> v)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

double elapsed_ns(Clock::time_point a, Clock::time_point b)
{
    return std::chrono::duration<double, std::nano>(b - a).count();
}

void measure_clock_overhead()
{
    std::vector<double> samples(CLOCK_SAMPLES);
    for (double& s : samples) {
        auto a = Clock::now();
        auto b = Clock::now();
        s = elapsed_ns(a, b);
    }
    clock_overhead_ns = median(samples);
}

// Loads the scene into the tables; every benchmark of a scene starts so.
void enter(benchmark::State& state, const Scene& scene)
{
    std::string error;
    clear_scene();
    if (!load_flight_scene(scene.model, error))
        state.SkipWithError(error.c_str());
    pc_host = nullptr;
}

// Nothing here reads display memory, so it is marked as read after each
// frame: the copy into it is part of the frame, and no optimisation may
// drop it.
void display_read()
{
    const uint8_t* display = pc_display_ram;
    benchmark::DoNotOptimize(display);
    benchmark::ClobberMemory();
}

// Times work() once per iteration, going round the path; setup() runs
// first, untimed, with the frame's camera in place.
void time_path(benchmark::State& state, const Scene& scene, const std::function<void()>& setup,
               const std::function<void()>& work)
{
    size_t n = scene.cameras.size();
    std::vector<std::vector<double>> samples(n);
    for (auto& s : samples)
        s.reserve(state.max_iterations / n + 1);
    size_t frame = 0;
    for (auto _ : state) {
        camera = scene.cameras[frame];
        setup();
        auto start = Clock::now();
        work();
        auto stop = Clock::now();
        display_read();
        double ns = std::max(0.0, elapsed_ns(start, stop) - clock_overhead_ns);
        state.SetIterationTime(ns * 1e-9);
        samples[frame].push_back(ns);
        frame = (frame + 1) % n;
    }
    std::vector<double> per_frame;
    double sum = 0;
    for (auto& s : samples)
        if (!s.empty()) {
            per_frame.push_back(median(s));
            sum += per_frame.back();
        }
    state.counters["median_ns"] = median(per_frame);
    state.counters["mean_ns"] = per_frame.empty() ? 0 : sum / per_frame.size();
    state.counters["frames"] = static_cast<double>(per_frame.size());
}

void run_stages_before(int stage)
{
    for (int s = 0; s < stage; s++)
        STAGES[s].run();
}

// The least a frame can cost: clear the back buffer, copy it to the screen.
void bench_floor(benchmark::State& state)
{
    std::vector<double> samples;
    samples.reserve(state.max_iterations);
    for (auto _ : state) {
        auto start = Clock::now();
        std::memset(back_buffer, 0, sizeof back_buffer);
        std::memcpy(pc_display_ram, back_buffer, sizeof back_buffer);
        auto stop = Clock::now();
        display_read();
        double ns = std::max(0.0, elapsed_ns(start, stop) - clock_overhead_ns);
        state.SetIterationTime(ns * 1e-9);
        samples.push_back(ns);
    }
    state.counters["median_ns"] = median(samples);
    state.counters["clock_overhead_ns"] = clock_overhead_ns;
}

// Spans and pixels filled, read from the edge tables after every fill.
void count_fill_work(const Scene& scene, double& visible, double& spans, double& pixels)
{
    visible = spans = pixels = 0;
    for (const Camera& c : scene.cameras) {
        camera = c;
        run_stages_before(FIRST_DRAWING_STAGE);
        clear_back_buffer();
        visible += visible_count;
        for (int i = 0; i < visible_count; i++) {
            fill_polygon(polygon_table[visible_list[i]]);
            for (int y = 0; y < SCREEN_HEIGHT; y++)
                if (edge_left[y] < edge_right[y]) {
                    spans += 1;
                    pixels += edge_right[y] - edge_left[y];
                }
        }
    }
    double n = static_cast<double>(scene.cameras.size());
    visible /= n;
    spans /= n;
    pixels /= n;
}

void bench_frame(benchmark::State& state, const Scene* scene)
{
    enter(state, *scene);
    double visible, spans, pixels;
    count_fill_work(*scene, visible, spans, pixels);
    time_path(state, *scene, [] {}, render_frame);
    state.counters["polygons"] = polygon_count;
    state.counters["vertices"] = vertex_count;
    state.counters["visible"] = visible;
    state.counters["spans"] = spans;
    state.counters["pixels"] = pixels;
}

void bench_stage(benchmark::State& state, const Scene* scene, int stage)
{
    enter(state, *scene);
    time_path(state, *scene, [stage] { run_stages_before(stage); }, STAGES[stage].run);
}

// Share of pixels where the peer shows the viewer's colour, over the path.
double peer_agreement(const Scene& scene)
{
    double same = 0;
    for (const Camera& c : scene.cameras) {
        camera = c;
        render_frame();
        gl_peer_draw(c);
        const uint8_t* gl = gl_peer_pixels();
        for (int i = 0; i < SCREEN_BYTES; i++) {
            const uint8_t* ours = palette[back_buffer[i]];
            bool match = true;
            for (int k = 0; k < 3; k++)
                match = match && gl[CHANNELS * i + k] == ours[k] * 255 / 63;
            same += match;
        }
    }
    return same / (static_cast<double>(SCREEN_BYTES) * scene.cameras.size());
}

void bench_peer(benchmark::State& state, const Scene* scene)
{
    enter(state, *scene);
    std::string error;
    if (!gl_peer_start(error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    gl_peer_draw(scene->cameras[0]);  // compiles llvmpipe's shaders
    time_path(state, *scene, [] {}, [] { gl_peer_draw(camera); });
    state.counters["agreement"] = peer_agreement(*scene);
}

int usage()
{
    std::fputs("Usage: skyroam_bench [benchmark flags] [--reps N] [--peer-reps N] [--peer-threads 0|default]\n"
               "                     --scene NAME MODEL.v10 PATH.replay ...\n",
               stderr);
    return 2;
}

bool parse_count(const char* text, int& out)
{
    char* end = nullptr;
    long v = std::strtol(text, &end, 10);
    if (end == text || *end || v < 1 || v > 1000)
        return false;
    out = static_cast<int>(v);
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    for (int i = 1; i < argc; i++) {
        std::string a = argv[i];
        if (a == "--scene" && i + 3 < argc) {
            scenes.push_back({argv[i + 1], argv[i + 2], argv[i + 3], {}});
            i += 3;
        } else if (a == "--reps" && i + 1 < argc) {
            if (!parse_count(argv[++i], reps))
                return usage();
        } else if (a == "--peer-reps" && i + 1 < argc) {
            if (!parse_count(argv[++i], peer_reps))
                return usage();
        } else if (a == "--peer-threads" && i + 1 < argc) {
            std::string v = argv[++i];
            if (v != "0" && v != "default")
                return usage();
            peer_default_threads = v == "default";
        } else {
            return usage();
        }
    }
    if (scenes.empty())
        return usage();
    // llvmpipe reads its thread count when the first context is made.
    if (peer_default_threads)
        unsetenv("LP_NUM_THREADS");
    else
        setenv("LP_NUM_THREADS", "0", 1);

    for (Scene& s : scenes) {
        std::string error;
        if (!load_flight_path(s.path, s.cameras, error)) {
            std::fprintf(stderr, "skyroam_bench: %s\n", error.c_str());
            return 1;
        }
    }
    measure_clock_overhead();

    auto frames = [](const Scene& s, int r) { return static_cast<benchmark::IterationCount>(s.cameras.size()) * r; };
    benchmark::RegisterBenchmark("floor", bench_floor)
        ->Iterations(FLOOR_SAMPLES)->UseManualTime()->Unit(benchmark::kMicrosecond);
    for (const Scene& s : scenes) {
        benchmark::RegisterBenchmark(("frame/" + s.name).c_str(), bench_frame, &s)
            ->Iterations(frames(s, reps))->UseManualTime()->Unit(benchmark::kMicrosecond);
        for (int k = 0; k < STAGE_COUNT; k++)
            benchmark::RegisterBenchmark(("stage/" + s.name + "/" + STAGES[k].name).c_str(), bench_stage, &s, k)
                ->Iterations(frames(s, reps))->UseManualTime()->Unit(benchmark::kMicrosecond);
        std::string peer = peer_default_threads ? "peer_threads/" : "peer/";
        benchmark::RegisterBenchmark((peer + s.name).c_str(), bench_peer, &s)
            ->Iterations(frames(s, peer_reps))->UseManualTime()->Unit(benchmark::kMicrosecond);
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
