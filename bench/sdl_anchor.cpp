// What presenting a 320x200 frame at 70 Hz costs in an SDL2 window by
// itself: the anchor the window host's CPU is measured against. A new
// frame every refresh, scaled to the window by nearest-neighbour, or by
// the two renderer steps of a sharp scaling (whole multiples into a target
// texture, then a linear step).
// "onepass" is the window host's own way: the whole multiples made on the
// CPU into the texture, one linear step by the renderer.
//   skyroam_sdl_anchor nearest|sharp|onepass SECONDS
#include <SDL.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

int main(int argc, char** argv)
{
    constexpr int WIDTH = 320, HEIGHT = 200, WINDOW_WIDTH = 960, WINDOW_HEIGHT = 720, FACTOR = 3;
    bool sharp = argc > 1 && std::strcmp(argv[1], "sharp") == 0;
    bool onepass = argc > 1 && std::strcmp(argv[1], "onepass") == 0;
    double seconds = argc > 2 ? std::atof(argv[2]) : 10;
    if (SDL_Init(SDL_INIT_VIDEO) != 0)
        return 1;
    SDL_Window* window = SDL_CreateWindow("anchor", 0, 0, WINDOW_WIDTH, WINDOW_HEIGHT, 0);
    SDL_Renderer* renderer = window ? SDL_CreateRenderer(window, -1, SDL_RENDERER_TARGETTEXTURE) : nullptr;
    if (!renderer)
        return 1;
    SDL_Texture* picture =
        SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, WIDTH, HEIGHT);
    SDL_Texture* big = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET,
                                         WIDTH * FACTOR, HEIGHT * FACTOR);
    SDL_Texture* enlarged = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                                              WIDTH * FACTOR, HEIGHT * FACTOR);
    SDL_SetTextureScaleMode(enlarged, SDL_ScaleModeLinear);
    SDL_SetTextureScaleMode(picture, SDL_ScaleModeNearest);
    SDL_SetTextureScaleMode(big, SDL_ScaleModeLinear);
    std::vector<uint32_t> pixels(WIDTH * HEIGHT);
    auto start = std::chrono::steady_clock::now();
    auto next = start;
    for (uint32_t n = 0; std::chrono::steady_clock::now() - start < std::chrono::duration<double>(seconds); n++) {
        SDL_Event e;
        while (SDL_PollEvent(&e)) {
        }
        for (size_t i = 0; i < pixels.size(); i++)
            pixels[i] = 0xFF000000u | ((static_cast<uint32_t>(i) + n) & 0xFF) << 8;
        SDL_UpdateTexture(picture, nullptr, pixels.data(), WIDTH * 4);
        SDL_RenderClear(renderer);
        if (onepass) {
            void* memory;
            int pitch;
            if (SDL_LockTexture(enlarged, nullptr, &memory, &pitch) == 0) {
                for (int y = 0; y < HEIGHT * FACTOR; y++) {
                    auto* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(memory) + y * pitch);
                    for (int x = 0; x < WIDTH * FACTOR; x++)
                        row[x] = pixels[(y / FACTOR) * WIDTH + x / FACTOR];
                }
                SDL_UnlockTexture(enlarged);
            }
            SDL_RenderCopy(renderer, enlarged, nullptr, nullptr);
        } else if (sharp) {
            SDL_SetRenderTarget(renderer, big);
            SDL_RenderCopy(renderer, picture, nullptr, nullptr);
            SDL_SetRenderTarget(renderer, nullptr);
            SDL_RenderCopy(renderer, big, nullptr, nullptr);
        } else {
            SDL_RenderCopy(renderer, picture, nullptr, nullptr);
        }
        SDL_RenderPresent(renderer);
        next += std::chrono::nanoseconds(static_cast<long long>(1e9 / 70.086));
        std::this_thread::sleep_until(next);
    }
    SDL_Quit();
    return 0;
}
