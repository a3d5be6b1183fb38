// The program's last report of its flight.
#include "platform/flight_readout.h"

namespace {

// The last report; written by pc_report_flight, read by the host.
FlightReadout last_report;

}  // namespace

void pc_report_flight(int height, int pitch, int climb) { last_report = {height, pitch, climb}; }

FlightReadout pc_flight_readout() { return last_report; }
