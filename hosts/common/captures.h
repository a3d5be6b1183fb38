// Where screenshots and recordings go, and the few seconds in which a host
// shows where one went (or why it did not).
#pragma once

#include <string>

// How long a capture's notice stays in the title or the status row.
constexpr double CAPTURE_NOTICE_SECONDS = 4.0;

// The folder captures go to: SKYROAM_CAPTURE_DIR when it is set, else the
// current folder when it is writable, else $XDG_PICTURES_DIR/SKYROAM or
// ~/Pictures/SKYROAM. A named or pictures folder is made when missing.
// False, with error saying why, when there is none to write into.
bool capture_folder(std::string& folder, std::string& error);

// Claims the first free PREFIX-NNNN.EXTENSION of the capture folder, from
// number on (1..9999), by making it empty; writes its path and moves number
// past it. False, with error saying why, when none can be made.
bool claim_capture_file(const char* prefix, const char* extension, int& number, std::string& path,
                        std::string& error);

// Tells a capture's outcome: "skyroam: TEXT" on standard error (through the
// host's error output, when it has one), and the text for the host to show
// for a few seconds. Safe from any thread whose host's error output is.
void capture_notice(const std::string& text);

// The notice to show now, or "" once its seconds are over.
std::string shown_capture_notice();

// Forgets the notice (a host that starts again).
void clear_capture_notice();
