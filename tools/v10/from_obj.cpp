// v10 from-obj: v10 import that reads every file as OBJ, for the scripts
// written for it and for to-obj's files.
#include "tools/v10/commands.h"
#include "tools/v10/import.h"

namespace {

constexpr const char* FROM_OBJ_NOTE =
    "\n'v10 from-obj' is 'v10 import' that reads every file as OBJ:\n"
    "  v10 from-obj MODEL.obj -o OUT.v10 [the options above]\n";

}  // namespace

int v10_from_obj(int argc, char** argv) { return run_import("from-obj", argc, argv, FROM_OBJ_NOTE); }
