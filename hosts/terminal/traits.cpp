// The terminal's colours and character set, from the environment.
#include "hosts/terminal/traits.h"

#include <cstdlib>
#include <cstring>
#include <strings.h>

namespace {

// Decides from environment variables how the picture and text can be drawn. terminal_environment
// gathers the values once, and the other functions work on that struct alone, so they can be given
// made-up values. A variable that is set but empty counts as not set throughout.
bool set(const char* value) { return value && *value; }

// The locale entry in force for the character set.
const char* ctype_locale(const TerminalEnvironment& env)
{
    // The first entry that is set decides alone: LC_ALL=C hides a UTF-8 LANG.
    if (set(env.lc_all))
        return env.lc_all;
    if (set(env.lc_ctype))
        return env.lc_ctype;
    if (set(env.lang))
        return env.lang;
    return nullptr;
}

bool contains_ignoring_case(const char* text, const char* part)
{
    size_t length = std::strlen(part);
    // The comparison stops at the text's terminating null, so a start near the end does not read
    // past it.
    for (const char* at = text; *at; at++)
        if (strncasecmp(at, part, length) == 0)
            return true;
    return false;
}

}  // namespace

TerminalEnvironment terminal_environment()
{
    // The fields point into the environment itself, so changing a variable later may invalidate
    // them.
    TerminalEnvironment env;
    env.colorterm = std::getenv("COLORTERM");
    env.term = std::getenv("TERM");
    env.sty = std::getenv("STY");
    env.tmux = std::getenv("TMUX");
    env.lc_all = std::getenv("LC_ALL");
    env.lc_ctype = std::getenv("LC_CTYPE");
    env.lang = std::getenv("LANG");
    return env;
}

ColourDepth terminal_colour_depth(const TerminalEnvironment& env)
{
    // tmux may also give a TERM starting with "screen", so TMUX rules that test out; a set STY
    // counts regardless.
    bool under_screen = set(env.sty) || (set(env.term) && std::strncmp(env.term, "screen", 6) == 0 && !set(env.tmux));
    bool says_24_bit = set(env.colorterm) &&
                       (strcasecmp(env.colorterm, "truecolor") == 0 || strcasecmp(env.colorterm, "24bit") == 0);
    return says_24_bit && !under_screen ? ColourDepth::true_colour : ColourDepth::palette_256;
}

bool terminal_speaks_utf8(const TerminalEnvironment& env)
{
    const char* locale = ctype_locale(env);
    // Both spellings occur, as in en_GB.UTF-8 and C.utf8.
    return locale && (contains_ignoring_case(locale, "utf-8") || contains_ignoring_case(locale, "utf8"));
}

std::string whole_cells_notice(const TerminalEnvironment& env)
{
    const char* locale = ctype_locale(env);
    std::string shown = locale ? std::string("is ") + locale : "is not set";
    return "skyroam: the character set is not UTF-8 (the locale " + shown +
           "): the flight is drawn in whole cells of plain spaces, with half the detail, and text beyond ASCII as "
           "'?'; LANG=C.UTF-8 (or any UTF-8 locale) gives half blocks\n";
}
