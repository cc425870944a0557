// The settings' window positions and sizes (SettingsPoint) as the kit's
// points, and back.
#pragma once

#include "config/ZXConfig.h"
#include "host/kit/Point.h"

inline BPoint ToBPoint(SettingsPoint p) {
    return {p.x, p.y};
}
inline SettingsPoint ToSettingsPoint(BPoint p) {
    return {p.x, p.y};
}
