// The status readout of the flight that every host shows (the window's
// title, the terminal's last row, the page's bar): the mouse rates as the
// host works them out, and the height and pitch as the program reports them.
#pragma once

#include <string>

#include "hosts/common/rates.h"

// "turn +64  speed -32  height 120  pitch -16".
std::string status_text(const MouseRates& rates);
