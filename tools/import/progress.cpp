// The progress line of long imports.
#include "tools/import/progress.h"

#include <memory>
#include <unistd.h>

namespace {

// How long an import runs before its progress is shown, and how often the
// line is redrawn.
constexpr auto QUIET_START = std::chrono::milliseconds(300);
constexpr auto REDRAW_EVERY = std::chrono::milliseconds(100);
constexpr int PERCENT = 100;

// The progress line of this run; made by terminal_progress, lives to the end.
std::unique_ptr<Progress> terminal_line;

}  // namespace

Progress::Progress(FILE* out, std::string label)
    : out_(out), label_(std::move(label)), start_(std::chrono::steady_clock::now()), last_(start_)
{
}

Progress::Progress(Report report)
    : report_(report), start_(std::chrono::steady_clock::now()), last_(start_)
{
}

Progress::~Progress() { finish(); }

void Progress::phase(const char* what, size_t total)
{
    what_ = what;
    total_ = total;
    draw(0);
}

void Progress::step(size_t done)
{
    auto now = std::chrono::steady_clock::now();
    if (now - last_ < REDRAW_EVERY)
        return;
    draw(done);
}

void Progress::draw(size_t done)
{
    auto now = std::chrono::steady_clock::now();
    if (report_) {
        last_ = now;
        report_(what_.c_str(), done, total_);
        return;
    }
    if (now - start_ < QUIET_START)
        return;
    last_ = now;
    std::fprintf(out_, "\r\033[K%s: %s", label_.c_str(), what_.c_str());
    if (total_ > 0)
        std::fprintf(out_, " %3d%%", static_cast<int>(done >= total_ ? PERCENT : done * PERCENT / total_));
    else
        std::fputs(" ...", out_);
    std::fflush(out_);
    shown_ = true;
}

void Progress::finish()
{
    if (shown_) {
        std::fputs("\r\033[K", out_);
        std::fflush(out_);
        shown_ = false;
    }
}

Progress* terminal_progress(const std::string& label)
{
    if (!isatty(fileno(stderr)))
        return nullptr;
    terminal_line = std::make_unique<Progress>(stderr, label);
    return terminal_line.get();
}
