// v10 import's options for the conversion (--scale, --up, --turn ...),
// read by `v10 import` and by the page's import alike, so that the same
// words give the same model.
#pragma once

#include <string>

#include "tools/import/convert.h"

// What the options read so far have set, for the checks between them.
struct ImportOptionsSeen {
    bool scale = false, fit = false;
};

// Reads the option at argv[i] (and its value) into options. Returns how
// many words it took, 0 when argv[i] is none of these options, or -1 with
// why when it is one but its value is wrong.
int read_import_option(int argc, char** argv, int i, ImportOptions& options, ImportOptionsSeen& seen,
                       std::string& why);

// The checks between the options once all are read: "" or why they clash.
std::string check_import_options(const ImportOptionsSeen& seen);
