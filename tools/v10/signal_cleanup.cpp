// The handlers that remove a command's unfinished files on SIGINT, SIGTERM
// and SIGHUP.
#include "tools/v10/signal_cleanup.h"

#include <climits>
#include <csignal>
#include <cstring>
#include <unistd.h>

namespace {

constexpr int ENDING_SIGNALS[] = {SIGINT, SIGTERM, SIGHUP};
constexpr size_t NAME_BYTES = PATH_MAX + 64;

// The names the handler removes ("" for none); written by remove_on_signal
// with the signals blocked, read by the handler.
char partial_name[NAME_BYTES];
char finished_name[NAME_BYTES];
char folder_name[NAME_BYTES];
// Whether the handlers are installed; set by the first remove_on_signal.
bool installed;

void on_ending_signal(int number)
{
    if (partial_name[0])
        unlink(partial_name);
    if (finished_name[0])
        unlink(finished_name);
    if (folder_name[0])
        rmdir(folder_name);
    signal(number, SIG_DFL);
    raise(number);
}

void copy_name(char* to, const std::string& from)
{
    // A name too long to hold is left alone rather than cut into another.
    if (from.size() >= NAME_BYTES) {
        to[0] = 0;
        return;
    }
    std::memcpy(to, from.c_str(), from.size() + 1);
}

sigset_t ending_set()
{
    sigset_t set;
    sigemptyset(&set);
    for (int s : ENDING_SIGNALS)
        sigaddset(&set, s);
    return set;
}

}  // namespace

void remove_on_signal(const std::string& partial, const std::string& finished, const std::string& folder)
{
    sigset_t set = ending_set(), old;
    sigprocmask(SIG_BLOCK, &set, &old);
    copy_name(partial_name, partial);
    copy_name(finished_name, finished);
    copy_name(folder_name, folder);
    if (!installed) {
        struct sigaction action = {};
        action.sa_handler = on_ending_signal;
        action.sa_mask = ending_set();
        for (int s : ENDING_SIGNALS) {
            struct sigaction before;
            // A signal ignored when the command started (nohup) stays ignored.
            if (sigaction(s, nullptr, &before) == 0 && before.sa_handler == SIG_IGN)
                continue;
            sigaction(s, &action, nullptr);
        }
        installed = true;
    }
    sigprocmask(SIG_SETMASK, &old, nullptr);
}

void remove_nothing_on_signal() { remove_on_signal(""); }
