// Mouse motion a host gathers over a slice of time, scaled by its
// sensitivity, and the brake. Both reach the PC at the end of the slice, in
// one delivery (the brake in the place of the slice's own motion), and the
// record's slice ends there.
#pragma once

// Starts afresh: nothing gathered, no brake asked for.
void start_gathered_motion();

// Relative motion of the pointer (or a finger), times sensitivity; what is
// left below a whole count waits for the next motion.
void gather_motion(double horizontal, double vertical, double sensitivity);

// Forgets what is left below a whole count: the pointer was captured or let go.
void forget_motion_fractions();

// The brake at the end of the slice, in the place of its motion.
void brake_at_slice_end();

// Ends the slice: the motion gathered, or the brake, to the PC; then the
// record's slice ends (at a key wait when waited).
void end_input_slice(bool waited);
