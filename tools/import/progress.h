// Progress of a long import on a terminal: one line on standard error,
// rewritten in place, that names the phase and how far it has come; or
// the same phases and counts handed to a function (the page's progress bar).
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdio>
#include <string>

class Progress {
public:
    // label opens the line ("v10 import: bunny.ply"). Nothing is shown until
    // the import has run for a moment, so quick ones stay quiet.
    Progress(FILE* out, std::string label);
    // Each phase, and its count a few times a second, handed to report
    // from the start (total 0: a phase without a count).
    using Report = void (*)(const char* what, size_t done, size_t total);
    explicit Progress(Report report);
    ~Progress();

    // Starts a phase of total steps (0: a phase without a count).
    void phase(const char* what, size_t total = 0);
    // done of the phase's total steps are done; redrawn a few times a second.
    void step(size_t done);
    // Clears the line, if one was shown.
    void finish();

private:
    void draw(size_t done);

    FILE* out_ = nullptr;
    Report report_ = nullptr;
    std::string label_;
    std::string what_;
    size_t total_ = 0;
    bool shown_ = false;
    std::chrono::steady_clock::time_point start_, last_;
};

// A progress line for standard error when it is a terminal, else nothing.
Progress* terminal_progress(const std::string& label);
