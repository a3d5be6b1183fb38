// console_font_gen: turns Linux console fonts (PSF 1 or 2, gzipped or not)
// into the C++ table of the text-mode font, in code page 437 order.
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>
#include <zlib.h>

#include "hosts/common/console_font.h"
#include "platform/code_page.h"

namespace {

constexpr int EXIT_OK = 0;
constexpr int EXIT_ERROR = 1;
constexpr int EXIT_USAGE = 2;

constexpr uint8_t PSF1_MAGIC[2] = {0x36, 0x04};
constexpr uint8_t PSF1_MODE_512 = 0x01;
constexpr uint8_t PSF1_MODE_HAS_TABLE = 0x02;
constexpr uint16_t PSF1_SEQUENCE_START = 0xFFFE;
constexpr uint16_t PSF1_GLYPH_END = 0xFFFF;
constexpr size_t PSF1_HEADER_BYTES = 4;

constexpr uint8_t PSF2_MAGIC[4] = {0x72, 0xB5, 0x4A, 0x86};
constexpr uint32_t PSF2_FLAG_HAS_TABLE = 0x01;
constexpr uint8_t PSF2_SEQUENCE_START = 0xFE;
constexpr uint8_t PSF2_GLYPH_END = 0xFF;
constexpr size_t PSF2_HEADER_BYTES = 32;

constexpr const char* USAGE_TEXT =
    "Usage: console_font_gen OUTPUT.cpp FONT.psf[.gz] [FALLBACK.psf[.gz]...]\n"
    "Writes the 8x16 text-mode font table in code page 437 order. Each code takes\n"
    "the glyph that FONT's Unicode table gives its character, else a fallback\n"
    "font's; block elements missing from all of them are drawn; the rest is blank.\n";

using Glyph = std::array<uint8_t, GLYPH_HEIGHT>;

struct Font {
    std::string path;
    std::vector<Glyph> glyphs;
    std::map<char32_t, size_t> glyph_of;  // first glyph listed for each character
};

bool read_all(const char* path, std::vector<uint8_t>& bytes, std::string& error)
{
    gzFile in = gzopen(path, "rb");  // reads plain files too
    if (!in) {
        error = std::string("cannot open ") + path;
        return false;
    }
    uint8_t chunk[1 << 14];
    int n;
    while ((n = gzread(in, chunk, sizeof chunk)) > 0)
        bytes.insert(bytes.end(), chunk, chunk + n);
    int status;
    const char* why = gzerror(in, &status);
    bool ok = n == 0 && (status == Z_OK || status == Z_STREAM_END);
    if (!ok)
        error = std::string("cannot read ") + path + ": " + why;
    gzclose(in);
    return ok;
}

uint32_t little_32(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24; }

bool parse_font(const std::vector<uint8_t>& b, Font& font, std::string& error)
{
    size_t count, height, width, header, glyph_bytes;
    bool has_table, psf2 = false;
    if (b.size() >= PSF1_HEADER_BYTES && b[0] == PSF1_MAGIC[0] && b[1] == PSF1_MAGIC[1]) {
        count = (b[2] & PSF1_MODE_512) ? 512 : 256;
        has_table = b[2] & PSF1_MODE_HAS_TABLE;
        height = glyph_bytes = b[3];
        width = GLYPH_WIDTH;
        header = PSF1_HEADER_BYTES;
    } else if (b.size() >= PSF2_HEADER_BYTES && std::memcmp(b.data(), PSF2_MAGIC, sizeof PSF2_MAGIC) == 0) {
        psf2 = true;
        header = little_32(&b[8]);
        has_table = little_32(&b[12]) & PSF2_FLAG_HAS_TABLE;
        count = little_32(&b[16]);
        glyph_bytes = little_32(&b[20]);
        height = little_32(&b[24]);
        width = little_32(&b[28]);
    } else {
        error = font.path + ": not a PSF console font";
        return false;
    }
    if (width != GLYPH_WIDTH || height != GLYPH_HEIGHT || glyph_bytes != GLYPH_HEIGHT) {
        error = font.path + ": glyphs are " + std::to_string(width) + "x" + std::to_string(height) + ", not 8x16";
        return false;
    }
    if (!has_table) {
        error = font.path + ": the font has no Unicode table";
        return false;
    }
    if (header > b.size() || count > (b.size() - header) / glyph_bytes) {
        error = font.path + ": the file is cut short";
        return false;
    }
    for (size_t g = 0; g < count; g++) {
        Glyph glyph;
        std::memcpy(glyph.data(), &b[header + g * glyph_bytes], GLYPH_HEIGHT);
        font.glyphs.push_back(glyph);
    }
    // The Unicode table: for each glyph its characters, then sequences
    // (combining forms, skipped), then an end mark.
    size_t at = header + count * glyph_bytes;
    for (size_t g = 0; g < count && at < b.size(); g++) {
        bool in_sequence = false;
        for (;;) {
            char32_t c;
            if (psf2) {
                if (at >= b.size())
                    break;
                if (b[at] == PSF2_GLYPH_END) {
                    at++;
                    break;
                }
                if (b[at] == PSF2_SEQUENCE_START) {
                    in_sequence = true;
                    at++;
                    continue;
                }
                size_t length = decode_utf8(&b[at], b.size() - at, c);
                if (length == 0) {
                    error = font.path + ": bad UTF-8 in the Unicode table";
                    return false;
                }
                at += length;
            } else {
                if (at + 2 > b.size())
                    break;
                c = b[at] | b[at + 1] << 8;
                at += 2;
                if (c == PSF1_GLYPH_END)
                    break;
                if (c == PSF1_SEQUENCE_START) {
                    in_sequence = true;
                    continue;
                }
            }
            if (!in_sequence)
                font.glyph_of.emplace(c, g);
        }
    }
    return true;
}

// Block elements are plain geometry: drawn when no font has them.
bool draw_block_element(char32_t c, Glyph& glyph)
{
    constexpr uint8_t FULL = 0xFF, LEFT = 0xF0, RIGHT = 0x0F;
    for (int row = 0; row < GLYPH_HEIGHT; row++) {
        bool top = row < GLYPH_HEIGHT / 2;
        uint8_t bits;
        switch (c) {
        case 0x2580: bits = top ? FULL : 0; break;        // upper half block
        case 0x2584: bits = top ? 0 : FULL; break;        // lower half block
        case 0x2588: bits = FULL; break;                  // full block
        case 0x258C: bits = LEFT; break;                  // left half block
        case 0x2590: bits = RIGHT; break;                 // right half block
        case 0x2591: bits = row % 2 ? 0x22 : 0x88; break; // light shade
        case 0x2592: bits = row % 2 ? 0x55 : 0xAA; break; // medium shade
        case 0x2593: bits = row % 2 ? 0xDD : 0x77; break; // dark shade
        case 0x25A0: bits = row >= 4 && row < 11 ? 0x7E : 0; break;  // black square
        default: return false;
        }
        glyph[row] = bits;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc >= 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
        std::fputs(USAGE_TEXT, stdout);
        return EXIT_OK;
    }
    if (argc < 3) {
        std::fputs(USAGE_TEXT, stderr);
        return EXIT_USAGE;
    }
    std::vector<Font> fonts;
    for (int i = 2; i < argc; i++) {
        Font font;
        font.path = argv[i];
        std::vector<uint8_t> bytes;
        std::string error;
        if (!read_all(argv[i], bytes, error) || !parse_font(bytes, font, error)) {
            std::fprintf(stderr, "console_font_gen: %s\n", error.c_str());
            return EXIT_ERROR;
        }
        fonts.push_back(std::move(font));
    }

    std::string text = "// Made by console_font_gen from";
    for (const Font& font : fonts) {
        text += ' ';
        text += font.path.substr(font.path.rfind('/') + 1);
    }
    text += "; do not edit.\n#include \"hosts/common/console_font.h\"\n\nconst uint8_t CONSOLE_FONT[GLYPH_COUNT][GLYPH_HEIGHT] = {\n";
    int blank = 0;
    for (int code = 0; code < GLYPH_COUNT; code++) {
        Glyph glyph{};
        char32_t c = CODEPAGE_437[code];
        bool found = code == 0;  // code 0 shows as a blank cell
        for (const Font& font : fonts) {
            if (found)
                break;
            if (auto it = font.glyph_of.find(c); it != font.glyph_of.end()) {
                glyph = font.glyphs[it->second];
                found = true;
            }
        }
        if (!found && !draw_block_element(c, glyph))
            blank++;
        char line[128];
        int n = std::snprintf(line, sizeof line, "    {");
        for (int row = 0; row < GLYPH_HEIGHT; row++)
            n += std::snprintf(line + n, sizeof line - n, "0x%02X%s", glyph[row], row + 1 < GLYPH_HEIGHT ? "," : "");
        std::snprintf(line + n, sizeof line - n, "},  // 0x%02X U+%04X\n", code, static_cast<unsigned>(c));
        text += line;
    }
    text += "};\n";
    char summary[64];
    std::snprintf(summary, sizeof summary, "// Codes without a glyph (shown blank): %d\n", blank);
    text += summary;

    FILE* out = std::fopen(argv[1], "wb");
    if (!out || std::fputs(text.c_str(), out) == EOF || std::fclose(out) != 0) {
        std::fprintf(stderr, "console_font_gen: cannot write %s\n", argv[1]);
        return EXIT_ERROR;
    }
    return EXIT_OK;
}
