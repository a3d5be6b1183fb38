// The terminal host's input: keys, escape sequences, mouse reports and
// status answers, also when split between reads.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "hosts/terminal/input.h"

namespace {

std::string describe(const std::vector<InputEvent>& events)
{
    std::string text;
    for (const InputEvent& e : events) {
        char item[48];
        switch (e.kind) {
        case InputKind::key:
            std::snprintf(item, sizeof item, "k%d ", e.code);
            break;
        case InputKind::extended_key:
            std::snprintf(item, sizeof item, "x%02X ", e.code);
            break;
        case InputKind::arrow:
            std::snprintf(item, sizeof item, "a%02X ", e.code);
            break;
        case InputKind::mouse:
            std::snprintf(item, sizeof item, "m%d,%d ", e.x, e.y);
            break;
        case InputKind::status_report:
            std::snprintf(item, sizeof item, "s%d ", e.code);
            break;
        case InputKind::wheel:
            std::snprintf(item, sizeof item, "w%+d ", e.code);
            break;
        case InputKind::position_report:
            std::snprintf(item, sizeof item, "p%d,%d ", e.code, e.x);
            break;
        case InputKind::text:
            std::snprintf(item, sizeof item, "t");
            for (unsigned char b : e.text)
                std::snprintf(item + std::strlen(item), sizeof item - std::strlen(item), "%02X", b);
            std::snprintf(item + std::strlen(item), sizeof item - std::strlen(item), " ");
            break;
        }
        text += item;
    }
    return text;
}

std::string decode_all(const std::string& bytes)
{
    InputDecoder decoder;
    std::vector<InputEvent> events;
    decode_input(decoder, bytes.data(), bytes.size(), events);
    return describe(events) + (decoder_waiting(decoder) ? "..." : "");
}

TEST(TerminalInput, KeysSequencesMouseReportsAndAnswers)
{
    struct Case {
        std::string bytes, events;
    };
    const Case cases[] = {
        {"a?", "k97 k63 "},
        {"\r\n", "k13 k13 "},                  // Enter, whichever the terminal sends
        {std::string("\x7f\x08", 2), "k8 k8 "},  // both backspaces
        {std::string("\0", 1), "x03 "},         // Ctrl+@ is a two-code key, not a lone 0
        {"\xc3\xa9\xe2\x82\xac", "tC3A9 tE282AC "},  // UTF-8: a character each, its bytes whole
        {"\xe9t\xff", "tE9 k116 tFF "},             // bytes of another encoding, one by one
        {"\xe0\x80\x80", "tE0 t80 t80 "},           // an overlong form is no UTF-8
        {"\xc3", "..."},                              // the rest of the character may follow
        {"\x1b[A\x1b[B\x1b[C\x1b[D", "a48 a50 a4D a4B "},
        {"\x1bOA\x1bOD", "a48 a4B "},  // keypad application mode
        {"\x1b[1;5C", "a4D "},         // Ctrl+Right is still Right
        {"\x1b[3~\x1b[15~\x1b[24~\x1b[5~", "x53 x3F x86 x49 "},
        {"\x1bOP\x1b[[A\x1b[H\x1b[F\x1b[Z", "x3B x3B x47 x4F x0F "},
        {"\x1b[<35;10;5M\x1b[<0;3;4m", "m10,5 m3,4 "},
        {"\x1b[M\x23\x2a\x25", "m10,5 "},  // the old mouse encoding
        {"\x1b[<64;10;5M\x1b[<65;10;5M\x1b[<66;1;1M", "w+1 w-1 m1,1 "},  // the wheel up, down; sideways is no notch
        {"\x1b[0n\x1b[3n", "s0 s3 "},
        {"\x1bx\x1bQ\x1b" "1\x1b" "0", "x2D x10 x78 x81 "},  // Alt+x, Alt+Q, Alt+1, Alt+0
        {"\x1b?", ""},                                       // Alt+? has no DOS code
        {"\x1b\x1b", "k27 ..."},                             // the first ESC is the key
        {"\x1b\r", "k27 k13 "},
        {"\x1b[24;80R\x1b[1;1R", "p24,80 p1,1 "},  // cursor places, for the host to tell from Ctrl+F3
        {"\x1b[?1;2c\x1b[99~", ""},  // answers and keys we never asked for
        {"\x1b[1\x01x", "k1 k120 "},            // a sequence cut by a control byte
        {"\x1b[<35;1", "..."},
    };
    for (const Case& c : cases)
        EXPECT_EQ(decode_all(c.bytes), c.events) << testing::PrintToString(c.bytes);
}

TEST(TerminalInput, SequencesSplitBetweenReadsAndTheLoneEscape)
{
    InputDecoder decoder;
    std::vector<InputEvent> events;
    for (const char* part : {"\x1b", "[<35;1", "0;5", "M\x1b", "[", "C"})
        decode_input(decoder, part, std::strlen(part), events);
    EXPECT_EQ(describe(events), "m10,5 a4D ");
    EXPECT_FALSE(decoder_waiting(decoder));

    events.clear();
    decode_input(decoder, "\x1b", 1, events);
    EXPECT_TRUE(decoder_waiting(decoder));
    EXPECT_EQ(describe(events), "");
    decode_timeout(decoder, events);
    EXPECT_EQ(describe(events), "k27 ");  // nothing followed: the ESC key

    events.clear();
    decode_input(decoder, "\x1b[1;", 4, events);
    decode_timeout(decoder, events);
    decode_input(decoder, "z", 1, events);
    EXPECT_EQ(describe(events), "k122 ");  // an unfinished sequence is dropped, no more

    events.clear();
    for (const char* part : {"caf\xc3", "\xa9", "\xe2\x82"})
        decode_input(decoder, part, std::strlen(part), events);
    decode_timeout(decoder, events);
    EXPECT_EQ(describe(events), "k99 k97 k102 tC3A9 tE2 t82 ");  // split, then cut short

    events.clear();
    std::string noise = "\x1b[" + std::string(100, '1') + "~q";
    decode_input(decoder, noise.data(), noise.size(), events);
    EXPECT_EQ(describe(events).substr(describe(events).size() - 5), "k113 ");
}

}  // namespace
