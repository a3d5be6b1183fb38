// Which host shows the PC: chosen once at start-up from SKYROAM_HOST.
#pragma once

// Chooses the host from SKYROAM_HOST (or from what the environment offers)
// and starts it. Returns 0, or the exit status to end with after a message
// on standard error.
int start_host();
// Shuts the host down; safe to call more than once.
void stop_host();
