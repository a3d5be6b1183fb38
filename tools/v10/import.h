// v10 import's run, which v10 from-obj shares.
#pragma once

// Runs v10 import under the name command. With obj_only_usage, every file
// is read as OBJ and the text is added to the usage.
int run_import(const char* command, int argc, char** argv, const char* obj_only_usage);
