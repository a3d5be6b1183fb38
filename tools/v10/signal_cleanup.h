// What a command is making while it runs, removed when SIGINT, SIGTERM or
// SIGHUP ends it: a partial file, the file it becomes inside a private
// folder, and that folder. An output that existed before is never among
// them, so it stays as it was.
#pragma once

#include <string>

// From now on a signal removes these (an empty name: none), then ends the
// command as the signal would have. The first call installs the handlers.
void remove_on_signal(const std::string& partial, const std::string& finished = "",
                      const std::string& folder = "");

// Nothing is removed on a signal any more.
void remove_nothing_on_signal();
