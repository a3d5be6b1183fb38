// The flight's status readout.
#include "hosts/common/status_text.h"

#include <cstdio>

#include "platform/flight_readout.h"

// Appends the flight's height and pitch to the mouse rates' text; a pitch of 0 prints unsigned,
// not as "+0".
std::string status_text(const MouseRates& rates)
{
    FlightReadout flight = pc_flight_readout();
    char text[48];
    std::snprintf(text, sizeof text, flight.pitch ? "  height %d  pitch %+d" : "  height %d  pitch %d", flight.height,
                  flight.pitch);
    return rates_text(rates) + text;
}
