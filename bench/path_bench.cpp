// skyroam_path_bench: render_frame along the benchmark flights, timed the
// same way on the native build and inside a browser page (the web build):
// each repetition draws every frame of a path once, its figure is the mean
// frame of that pass, and a scene's figure is the median over repetitions.
// A pass over a whole path takes milliseconds, so the browser's coarse
// clock (a few microseconds) does not blur it.
//
//   skyroam_path_bench REPS NAME MODEL.v10 PATH.replay [NAME MODEL PATH ...]
//
// One JSON object per scene on standard output:
//   {"scene": NAME, "frames": N, "reps": REPS, "frame_ns": MEDIAN, "min_ns": LEAST}
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/flight.h"
#include "pipeline/pipeline.h"
#include "platform/pc.h"
#include "platform/pc_host.h"
#include "scene/camera_state.h"
#include "scene/tables.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int MAX_REPS = 10000;
constexpr int ARGS_PER_SCENE = 3;

// Keeps the display read, so no optimisation drops the frame's last copy.
volatile uint8_t display_sink;

double pass_ns(const std::vector<Camera>& cameras)
{
    auto start = Clock::now();
    for (const Camera& c : cameras) {
        camera = c;
        render_frame();
    }
    auto stop = Clock::now();
    display_sink = pc_display_ram[PC_DISPLAY_BYTES / 2];
    return std::chrono::duration<double, std::nano>(stop - start).count() / static_cast<double>(cameras.size());
}

int usage()
{
    std::fputs("Usage: skyroam_path_bench REPS NAME MODEL.v10 PATH.replay [NAME MODEL.v10 PATH.replay ...]\n", stderr);
    return 2;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2 + ARGS_PER_SCENE || (argc - 2) % ARGS_PER_SCENE != 0)
        return usage();
    int reps = std::atoi(argv[1]);
    if (reps < 1 || reps > MAX_REPS)
        return usage();
    pc_host = nullptr;
    for (int i = 2; i < argc; i += ARGS_PER_SCENE) {
        std::vector<Camera> cameras;
        std::string error;
        clear_scene();
        if (!load_flight_path(argv[i + 2], cameras, error) || !load_flight_scene(argv[i + 1], error)) {
            std::fprintf(stderr, "skyroam_path_bench: %s\n", error.c_str());
            return 1;
        }
        pass_ns(cameras);  // warms the caches and the tables
        std::vector<double> samples;
        for (int r = 0; r < reps; r++)
            samples.push_back(pass_ns(cameras));
        std::sort(samples.begin(), samples.end());
        size_t n = samples.size();
        double median = n % 2 ? samples[n / 2] : (samples[n / 2 - 1] + samples[n / 2]) / 2;
        std::printf("{\"scene\": \"%s\", \"frames\": %zu, \"reps\": %d, \"frame_ns\": %.1f, \"min_ns\": %.1f}\n", argv[i],
                    cameras.size(), reps, median, samples.front());
    }
    std::fflush(stdout);
    return 0;
}
