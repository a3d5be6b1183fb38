// The page's keys as DOS key codes, and its picture's layout and pixels.
#include <gtest/gtest.h>

#include <cstring>

#include "hosts/web/keys.h"
#include "hosts/web/picture.h"

namespace {

using Codes = std::vector<uint8_t>;

struct KeyCase {
    const char* key;
    KeyModifiers mods;
    Codes codes;
};

TEST(WebKeys, CharacterKeysTypeTheirText)
{
    const KeyModifiers none, shift{true}, ctrl{false, true}, altgr{false, true, true}, meta{false, false, false, true};
    struct Case {
        const char* key;
        KeyModifiers mods;
        const char* text;
    };
    const Case cases[] = {
        {"a", none, "a"},
        {"A", shift, "A"},
        {" ", none, " "},
        {"\xC3\xA9", none, "\xC3\xA9"},          // e acute: the text, for the code page and line input
        {"\xE2\x82\xAC", none, "\xE2\x82\xAC"},  // the euro sign too: typed as the window types it
        {"@", altgr, "@"},                  // AltGr holds Ctrl and Alt
        {"a", ctrl, ""},                    // a browser shortcut
        {"r", meta, ""},
        {"Escape", none, ""},
        {"Shift", shift, ""},
        {"Dead", none, ""},
        {"Unidentified", none, ""},
        {"", none, ""},
        {"\x7F", none, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(typed_text(c.key, c.mods), c.text) << c.key;
}

TEST(WebKeys, KeysWithoutACharacterBecomeDosCodes)
{
    const KeyModifiers none, shift{true}, ctrl{false, true}, alt{false, false, true}, meta{false, false, false, true};
    const KeyCase cases[] = {
        {"a", none, {}},  // a character: typed_text has it
        {"Escape", none, {27}},
        {"Enter", none, {13}},
        {"Enter", alt, {}},           // Alt+Enter is the page's fullscreen
        {"Backspace", none, {8}},
        {"Tab", none, {9}},
        {"Tab", shift, {0, 0x0F}},
        {"ArrowUp", none, {0, 0x48}},
        {"ArrowLeft", ctrl, {0, 0x73}},
        {"F1", none, {0, 0x3B}},
        {"F10", alt, {0, 0x71}},
        {"F5", none, {}},             // reload, fullscreen and tools stay the browser's
        {"F11", none, {}},
        {"F12", none, {}},
        {"Escape", meta, {}},
        {"Shift", shift, {}},
        {"Dead", none, {}},
    };
    for (const KeyCase& c : cases)
        EXPECT_EQ(dos_codes_for_key(c.key, c.mods), c.codes) << c.key;
}

TEST(WebKeys, ArrowsAreKnownByTheirScanCodes)
{
    EXPECT_EQ(arrow_scan({0, SCAN_LEFT}), SCAN_LEFT);
    EXPECT_EQ(arrow_scan({0, SCAN_DOWN}), SCAN_DOWN);
    EXPECT_EQ(arrow_scan({0, 0x3B}), 0);    // F1
    EXPECT_EQ(arrow_scan({0x48}), 0);       // 'H'
    EXPECT_EQ(arrow_scan({}), 0);
}

struct LayoutCase {
    int area_width, area_height, width, height;
    ScaleMode scale;
    bool crt_aspect;
    PictureRect rect;
    int canvas_width, canvas_height;
    bool smooth;
};

TEST(WebPicture, LayoutIsWholeMultiplesThenASmoothStep)
{
    const LayoutCase cases[] = {
        // 1600x1200 is 5x6 of 320x200: exact, nothing smoothed.
        {1600, 1300, 320, 200, ScaleMode::sharp, true, {0, 50, 1600, 1200}, 1600, 1200, false},
        // 4:3 at 960x720: 3x3 of the graphics, then smoothed to the rest.
        {1200, 720, 320, 200, ScaleMode::sharp, true, {120, 0, 960, 720}, 960, 600, true},
        // Text mode between 1x and 2x: 2x, then shrunk.
        {960, 720, 720, 400, ScaleMode::sharp, true, {0, 0, 960, 720}, 1440, 800, true},
        // Smaller than the picture: shrunk as it is.
        {200, 150, 320, 200, ScaleMode::sharp, true, {0, 0, 200, 150}, 320, 200, true},
        {960, 720, 320, 200, ScaleMode::nearest, true, {0, 0, 960, 720}, 320, 200, false},
        {960, 720, 320, 200, ScaleMode::linear, true, {0, 0, 960, 720}, 320, 200, true},
        // Square pixels: 16:10, and 3x exactly.
        {960, 720, 320, 200, ScaleMode::sharp, false, {0, 60, 960, 600}, 960, 600, false},
    };
    for (const LayoutCase& c : cases) {
        HostSettings s;
        s.scale = c.scale;
        s.crt_aspect = c.crt_aspect;
        ScreenLayout l = screen_layout(c.area_width, c.area_height, c.width, c.height, s);
        SCOPED_TRACE(::testing::Message() << c.area_width << "x" << c.area_height << " " << c.width << "x" << c.height);
        EXPECT_EQ(l.rect.x, c.rect.x);
        EXPECT_EQ(l.rect.y, c.rect.y);
        EXPECT_EQ(l.rect.width, c.rect.width);
        EXPECT_EQ(l.rect.height, c.rect.height);
        EXPECT_EQ(l.canvas_width, c.canvas_width);
        EXPECT_EQ(l.canvas_height, c.canvas_height);
        EXPECT_EQ(l.smooth, c.smooth);
    }
}

TEST(WebPicture, IndicesBecomeRgbaThroughTheSixBitPalette)
{
    uint8_t palette[DAC_ENTRIES][3] = {};
    palette[1][0] = 63;
    palette[1][1] = 32;
    palette[1][2] = 1;
    const uint8_t indices[] = {1, 0};
    uint8_t rgba[8];
    indices_to_rgba(indices, 2, palette, rgba);
    const uint8_t expected[8] = {255, 130, 4, 255, 0, 0, 0, 255};
    EXPECT_EQ(std::memcmp(rgba, expected, sizeof rgba), 0);
}

}  // namespace
