// The in-game menu as the window shows it: the front end's own presentation
// (host_rebuild_textures, host_present_frame) through SDL's software renderer
// at window sizes, aspect ratios, integer scaling and each scaling method.
// Over a busy game picture (a new colour every pixel), every window pixel
// that shows the main page's panel shows the panel's or the labels' colours
// or, where the scaling smooths, blends of them: greys, none of the picture
// beneath. A PNG of each window is left in the build folder.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "frontend/host.h"
#include "frontend/menu/menu.h"
#include "frontend/menu/tests/menu_panel_check.h"
#include "frontend/settings.h"
#include "machine/cpu.h"
#include "testing/png.h"

namespace JABWELL_TEST_ID {

TEST(HostMenuScale, ThePanelHidesThePictureAtEveryScale) {
    struct Case {
        int width, height;
        int aspect, integer, scaling;  // the VISUALS settings
    } cases[] = {
        {320, 200, 0, 0, 0},  {640, 400, 0, 0, 0}, {1366, 768, 0, 0, 0}, {1366, 768, 0, 1, 0},
        {1280, 960, 1, 0, 0}, {1600, 1200, 1, 1, 0}, {960, 600, 0, 0, 1}, {1024, 768, 1, 0, 2},
    };
    // The game's picture in its own mode: the memory at A0000h through a DAC
    // of other colours than the menu's (no entry a grey).
    // The machine's picture and the host's settings are put back at the end.
    std::vector<uint8_t> saved_picture(cpu_memory + 0xA0000, cpu_memory + 0xA0000 + 64000);
    std::vector<uint8_t> saved_dac(cpu_dac_palette, cpu_dac_palette + 768);
    const Settings saved_settings = host_settings;
    uint32_t seed = 0x2545F491u;
    auto next = [&] {
        seed ^= seed << 13;
        seed ^= seed >> 17;
        seed ^= seed << 5;
        return seed;
    };
    for (int i = 0; i < 64000; ++i) cpu_memory[0xA0000 + i] = uint8_t(next());
    for (int n = 0; n < 256; ++n) {
        cpu_dac_palette[3 * n] = uint8_t(n % 64);
        cpu_dac_palette[3 * n + 1] = uint8_t((n * 7 + 20) % 64);
        cpu_dac_palette[3 * n + 2] = uint8_t((n * 13 + 40) % 64);
    }
    Settings settings;
    cfg_defaults(&settings);
    MenuSetup setup{};
    setup.settings = &settings;
    menu_init(&setup);
    menu_open();
    ASSERT_EQ(menu_frame(), MENU_GO_ON);

    const menu_panel::Items items = menu_panel::MAIN_PAGE;
    // The panel's box less its outermost ring, which smooth scaling blends
    // with the picture beside it.
    const int top = items.top - 5, left = items.left - 5, bottom = items.bottom + 5, right = items.right + 5;
    std::vector<std::pair<SDL_Surface*, SDL_Renderer*>> windows;
    for (const Case& c : cases) {
        const std::string name = std::to_string(c.width) + "x" + std::to_string(c.height) + (c.aspect ? "_4to3" : "") +
                                 (c.integer ? "_integer" : "") + "_scaling" + std::to_string(c.scaling);
        SCOPED_TRACE(name);
        SDL_Surface* window = SDL_CreateRGBSurfaceWithFormat(0, c.width, c.height, 32, SDL_PIXELFORMAT_ARGB8888);
        ASSERT_NE(window, nullptr) << SDL_GetError();
        host_renderer = SDL_CreateSoftwareRenderer(window);
        ASSERT_NE(host_renderer, nullptr) << SDL_GetError();
        host_settings = settings;
        host_settings.use_correct_aspect_ratio = c.aspect;
        host_settings.use_integer_scaling = c.integer;
        host_settings.scaling_type = c.scaling;
        host_rebuild_textures();
        host_present_frame();

        // Where the 320 x 200 (or x 240) picture lies in the window.
        SDL_Rect view;
        float sx, sy;
        SDL_RenderGetViewport(host_renderer, &view);
        SDL_RenderGetScale(host_renderer, &sx, &sy);
        const double logical_height = c.aspect ? 240 : 200;
        int panel_pixels = 0, white = 0;
        std::string first_bad;
        std::vector<uint32_t> pixels(size_t(c.width) * size_t(c.height));
        for (int y = 0; y < c.height; ++y) {
            const uint32_t* row = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(window->pixels) + y * window->pitch);
            std::memcpy(&pixels[size_t(y) * size_t(c.width)], row, size_t(c.width) * 4);
        }
        for (int y = 0; y < c.height; ++y)
            for (int x = 0; x < c.width; ++x) {
                // The window pixel's centre in the 320 x 200 frame.
                const double fx = (x + 0.5) / sx - view.x, fy = ((y + 0.5) / sy - view.y) * 200 / logical_height;
                if (fx < left || fx >= right || fy < top || fy >= bottom) continue;
                const uint32_t p = pixels[size_t(y) * size_t(c.width) + size_t(x)];
                const uint32_t r = p >> 16 & 0xFF, g = p >> 8 & 0xFF, b = p & 0xFF;
                ++panel_pixels;
                white += p == (0xFF000000u | menu_panel::WHITE);
                const bool sharp = c.scaling == 0;
                const bool ok = sharp ? (p & 0xFFFFFFu) == menu_panel::BLACK || (p & 0xFFFFFFu) == menu_panel::GREY ||
                                            (p & 0xFFFFFFu) == menu_panel::WHITE
                                      : r == g && g == b;
                if (!ok && first_bad.empty()) first_bad = std::to_string(x) + "," + std::to_string(y) + ": " + std::to_string(p & 0xFFFFFFu);
            }
        EXPECT_EQ(first_bad, "");
        // The box is on the window, the border and the labels inside it.
        EXPECT_GT(panel_pixels, (right - left) * (bottom - top) * sx * sy / (c.aspect ? 1.2 : 1.0) * 0.8);
        if (c.scaling == 0) {
            EXPECT_GT(white, panel_pixels / 20);
        }
        EXPECT_TRUE(png_write(png_output_path(("menu_window_" + name + ".png").c_str()), pixels.data(), c.width, c.height));

        windows.push_back({window, host_renderer});
    }
    // The front end keeps its textures until the next rebuild: every
    // renderer stays until the last case has drawn.
    host_renderer = nullptr;
    for (const auto& [window, renderer] : windows) {
        SDL_DestroyRenderer(renderer);
        SDL_FreeSurface(window);
    }
    menu_close();
    host_settings = saved_settings;
    std::memcpy(cpu_memory + 0xA0000, saved_picture.data(), saved_picture.size());
    std::memcpy(cpu_dac_palette, saved_dac.data(), saved_dac.size());
}

}  // namespace
