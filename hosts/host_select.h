// Which host shows the PC: chosen once at start-up from SKYROAM_HOST.
#pragma once

#include "hosts/common/host_exit.h"

// Chooses the host from SKYROAM_HOST (or from what the environment offers)
// and starts it with the settings of the environment. Returns 0, or the
// exit status to end with after a message on standard error.
int start_host();
