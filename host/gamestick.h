// GameStick: the host joystick calibrated on the fly. It averages the
// resting position when it is made, keeps the extreme positions seen so far,
// and turns raw readings into deflections from about -1 to +1: a raw value
// above the resting value gives a negative deflection, and the furthest
// position seen in a direction gives -1 or +1. Each direction's full range
// is never taken below 50 raw units, so small jitter at rest stays small;
// ranges only grow, so the first wide movements make later deflections
// smaller.
//
// Threads: emulation thread only (made by InitJoy, read through ReadJoy).
#pragma once

#include "host/kit/Joystick.h"

#include <cstdint>

class GameStick : public BJoystick {
  public:
    // Opens the device by name and finds its resting position (ten readings).
    explicit GameStick(const char* device);

    // The mean of ten readings in a row becomes the resting position.
    void FindZero(float& x, float& y);
    // Widens the extremes to the last reading and recomputes the ranges.
    void Train();
    // A fresh reading as deflections.
    void GetPosition(float& x, float& y);
    // Mask bit 0 the first button, bit 1 the second; true when a selected
    // button is held (its flag clear). Takes a fresh reading.
    bool IsButtonPressed(int mask);
    void GetAbsolutePosition(int16_t& x, int16_t& y);
    // The resting position truncated toward zero.
    void GetZeroPosition(int16_t& x, int16_t& y);
    // A reading for the calibration only.
    void Update();

    static constexpr float kMinRange = 50.0f;

    bool opened;
    float zeroX, zeroY;
    float minX, minY;
    float maxX, maxY;
    float rangeLeft, rangeUp, rangeRight, rangeDown;
    float currentX, currentY;
};
