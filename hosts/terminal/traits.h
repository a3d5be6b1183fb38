// What the terminal can show, read from the environment at start-up: how
// many colours, and whether its character set has the half block.
#pragma once

#include <string>

#include "hosts/terminal/screen.h"

// The environment entries that decide it (null: not set).
struct TerminalEnvironment {
    const char* colorterm = nullptr;
    const char* term = nullptr;
    const char* sty = nullptr;   // set by GNU screen in its windows
    const char* tmux = nullptr;  // set by tmux in its panes
    const char* lc_all = nullptr;
    const char* lc_ctype = nullptr;
    const char* lang = nullptr;
};

TerminalEnvironment terminal_environment();

// 24-bit colour when COLORTERM says so, except under GNU screen, which
// passes the outer terminal's COLORTERM on without having 24-bit colour
// itself; the 256-colour palette otherwise.
ColourDepth terminal_colour_depth(const TerminalEnvironment& env);

// Whether the locale's character set is UTF-8 (LC_ALL, else LC_CTYPE,
// else LANG; none of them is the C locale, which is ASCII).
bool terminal_speaks_utf8(const TerminalEnvironment& env);

// The line said on standard error before a terminal without UTF-8 is drawn
// in whole cells.
std::string whole_cells_notice(const TerminalEnvironment& env);
