// The hosts' settings from the environment.
#include "hosts/common/settings.h"

#include <cstdlib>
#include <cstring>

namespace {

// The rates SKYROAM_HZ takes besides 0 (unpaced): slower would leave the
// flight's keys waiting, faster is what 0 is for.
constexpr double MIN_HZ = 1;
constexpr double MAX_HZ = 1000;
constexpr double MAX_MOUSE_FACTOR = 1000;
// Longer numbers are not plausible settings, only noise.
constexpr size_t MAX_NUMBER_LENGTH = 24;

const char* setting(const char* name)
{
    const char* value = std::getenv(name);
    return value && *value ? value : nullptr;
}

// A plain decimal number in low..high: digits, perhaps a point and more
// digits, and nothing else (no sign, spaces, exponent or hexadecimal).
bool parse_number(const char* text, double low, double high, double& value)
{
    size_t length = std::strlen(text), digits = std::strspn(text, "0123456789");
    if (digits == 0 || length > MAX_NUMBER_LENGTH)
        return false;
    if (text[digits] == '.') {
        size_t fraction = std::strspn(text + digits + 1, "0123456789");
        if (fraction == 0)
            return false;
        digits += 1 + fraction;
    }
    if (digits != length)
        return false;
    double parsed = std::strtod(text, nullptr);
    if (parsed < low || parsed > high)
        return false;
    value = parsed;
    return true;
}

}  // namespace

bool read_host_settings(HostSettings& settings, std::string& error)
{
    settings = HostSettings{};
    if (const char* hz = setting("SKYROAM_HZ");
        hz && (!parse_number(hz, 0, MAX_HZ, settings.hz) || (settings.hz != 0 && settings.hz < MIN_HZ))) {
        error = std::string("SKYROAM_HZ='") + hz + "' is not a rate from 1 to 1000 passes per second, or 0 for unpaced";
        return false;
    }
    if (const char* scale = setting("SKYROAM_SCALE")) {
        if (std::strcmp(scale, "sharp") == 0)
            settings.scale = ScaleMode::sharp;
        else if (std::strcmp(scale, "nearest") == 0)
            settings.scale = ScaleMode::nearest;
        else if (std::strcmp(scale, "linear") == 0)
            settings.scale = ScaleMode::linear;
        else {
            error = std::string("SKYROAM_SCALE='") + scale + "' is not one of sharp, nearest, linear";
            return false;
        }
    }
    if (const char* aspect = setting("SKYROAM_ASPECT")) {
        if (std::strcmp(aspect, "0") != 0 && std::strcmp(aspect, "1") != 0) {
            error = std::string("SKYROAM_ASPECT='") + aspect + "' is not 0 (square pixels) or 1 (4:3)";
            return false;
        }
        settings.crt_aspect = aspect[0] == '1';
    }
    if (const char* mouse = setting("SKYROAM_MOUSE");
        mouse && (!parse_number(mouse, 0, MAX_MOUSE_FACTOR, settings.mouse) || settings.mouse == 0)) {
        error = std::string("SKYROAM_MOUSE='") + mouse + "' is not a factor above 0 and up to 1000";
        return false;
    }
    if (const char* record = setting("SKYROAM_RECORD"))
        settings.record = record;
    if (const char* frames = setting("SKYROAM_FRAMES"))
        settings.frames = frames;
    return true;
}
