// The program flow: start-up, the help screen and the frame loop.
#pragma once

// Set to 1 when ESC is read in the frame loop, never cleared.
extern int quit_requested;

// The whole run from the banner to text mode again; returns the exit status:
// 0, or EXIT_NOT_LOADED when the named file was not loaded.
int skyroam_main();
void run_viewer();
// The key test of a pass of the frame loop: at most one key, acted on.
void test_key();
void show_help();

// The console texts of the run.
extern const char* const BANNER_TEXTS[4];
extern const char* const HELP_TEXTS[6];
