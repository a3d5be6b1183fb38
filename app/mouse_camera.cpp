// The mouse as a joystick: motion sets rates that hold while it rests. The
// flight keys add a climb rate that holds the same way, and the pitch.
#include "app/mouse_camera.h"

#include "platform/flight_readout.h"
#include "platform/pc.h"
#include "scene/tables.h"

int mouse_turn;
int mouse_move;
int climb_rate;
Fixed height_floor;
int flight_key;

namespace {

constexpr int HALF_TURN = ANGLE_STEPS / 2;

int clamp_rate(int rate)
{
    if (rate < -MOUSE_RATE_LIMIT)
        return -MOUSE_RATE_LIMIT;
    if (rate > MOUSE_RATE_LIMIT)
        return MOUSE_RATE_LIMIT;
    return rate;
}

int clamp_pitch(int pitch)
{
    if (pitch < -PITCH_DOWN_LIMIT)
        return -PITCH_DOWN_LIMIT;
    if (pitch > PITCH_UP_LIMIT)
        return PITCH_UP_LIMIT;
    return pitch;
}

// The flight key of this pass, on the climb rate and the pitch.
void apply_flight_key(int key)
{
    int pitch = signed_pitch(camera.pitch);
    switch (key) {
    case SCAN_PAGE_UP:
        climb_rate = clamp_rate(climb_rate + CLIMB_STEP);
        break;
    case SCAN_PAGE_DOWN:
        climb_rate = clamp_rate(climb_rate - CLIMB_STEP);
        break;
    case SCAN_CENTRE:
        climb_rate = 0;
        break;
    case SCAN_HOME:
        pitch = clamp_pitch(pitch + PITCH_STEP);
        break;
    case SCAN_END:
        pitch = clamp_pitch(pitch - PITCH_STEP);
        break;
    case SCAN_DELETE:
        pitch = 0;
        break;
    default:
        break;
    }
    camera.pitch = pitch < 0 ? pitch + ANGLE_STEPS : pitch;
}

// The height moves by the climb rate's step; a limit stops it there, and
// the climb with it.
void climb()
{
    Fixed step = int_to_fixed(climb_rate >> RATE_STEP_SHIFT);
    // Both the height and the step lie far inside the 32-bit range: no wrap.
    int64_t height = int64_t{camera.z} + step;
    if (step < 0 && height <= height_floor) {
        height = height_floor;
        climb_rate = 0;
    } else if (step > 0 && height >= HEIGHT_CEILING) {
        height = HEIGHT_CEILING;
        climb_rate = 0;
    }
    camera.z = static_cast<Fixed>(height);
}

void report_flight() { pc_report_flight(fixed_to_int(camera.z), signed_pitch(camera.pitch), climb_rate); }

}  // namespace

int signed_pitch(Angle pitch) { return pitch >= HALF_TURN ? pitch - ANGLE_STEPS : pitch; }

void init_camera()
{
    camera.x = 0;
    camera.y = CAMERA_START_Y;
    camera.z = 0;
    camera.pitch = 0;
    camera.yaw = 0;
    camera.roll = 0;
    report_flight();
}

void init_height_limits()
{
    Fixed lowest = camera.z;
    for (int i = 0; i < vertex_count; i++)
        if (vertex_table[i].z < lowest)
            lowest = vertex_table[i].z;
    height_floor = lowest;
}

void steer_camera(int scan_code) { flight_key = scan_code; }

void update_camera()
{
    int16_t h, v;
    pc_read_mouse(&h, &v);
    // The rates never leave -256..256, so the sums cannot overflow.
    mouse_turn = clamp_rate(mouse_turn + h);
    mouse_move = clamp_rate(mouse_move + v);

    camera.yaw += mouse_turn >> RATE_STEP_SHIFT;
    // The overshoot is not carried over: 1028 becomes 0, -5 becomes 1023.
    if (camera.yaw >= ANGLE_STEPS)
        camera.yaw = 0;
    if (camera.yaw < 0)
        camera.yaw = ANGLE_STEPS - 1;

    Fixed step = int_to_fixed(mouse_move >> RATE_STEP_SHIFT);
    camera.x = wrap_add(camera.x, fixed_mul(step, sin_table[camera.yaw]));
    camera.y = wrap_add(camera.y, fixed_mul(step, cos_table[camera.yaw]));

    // Without a flight key pressed the pitch and the height stay as they
    // are, and a flight without them flies exactly as the mouse alone does.
    if (flight_key != 0) {
        apply_flight_key(flight_key);
        flight_key = 0;
    }
    climb();
    report_flight();
}
