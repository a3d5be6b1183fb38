// The mouse as a joystick: motion sets rates that hold while it rests.
#include "app/mouse_camera.h"

#include "platform/pc.h"

int mouse_turn;
int mouse_move;

namespace {

int clamp_rate(int rate)
{
    if (rate < -MOUSE_RATE_LIMIT)
        return -MOUSE_RATE_LIMIT;
    if (rate > MOUSE_RATE_LIMIT)
        return MOUSE_RATE_LIMIT;
    return rate;
}

}  // namespace

void init_camera()
{
    camera.x = 0;
    camera.y = CAMERA_START_Y;
    camera.z = 0;
    camera.pitch = 0;
    camera.yaw = 0;
    camera.roll = 0;
}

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
}
