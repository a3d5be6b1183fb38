// The flight as the program reports it to the PC's host after every camera
// update: what the status readouts show beside the mouse rates (height and
// pitch), and the climb rate, which the host's brake needs to know.
#pragma once

struct FlightReadout {
    int height;  // the camera's height, whole units rounded down
    int pitch;   // steps of 1024 a turn, positive looks up
    int climb;   // the climb rate, -256..256
};

// Written by the program's camera code; the host reads it whenever it likes.
void pc_report_flight(int height, int pitch, int climb);

// The last report (all 0 before the first).
FlightReadout pc_flight_readout();
