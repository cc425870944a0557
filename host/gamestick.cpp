/*
 * Scales raw stick readings by the widest travel seen so far. A reading goes from the BJoystick
 * fields into currentX and currentY, then through Train, which must widen the extremes before
 * GetPosition divides; this keeps each deflection within -1 to +1.
 */
#include "host/gamestick.h"

#include <algorithm>

GameStick::GameStick(const char* device)
    : opened(Open(device) >= 0), zeroX(0), zeroY(0), minX(10000.0f), minY(10000.0f),
      maxX(-10000.0f), maxY(-10000.0f), rangeLeft(kMinRange), rangeUp(kMinRange),
      rangeRight(kMinRange), rangeDown(kMinRange), currentX(0), currentY(0) {
    float x, y;
    FindZero(x, y);
}

void GameStick::FindZero(float& x, float& y) {
    float meanX = 0, meanY = 0;
    for (int i = 1; i <= 10; ++i) {
        BJoystick::Update();
        // Running mean: readings of 100 and 110 give (100 * 1 + 110) / 2 = 105.
        meanX = (meanX * float(i - 1) + float(horizontal)) / float(i);
        meanY = (meanY * float(i - 1) + float(vertical)) / float(i);
    }
    zeroX = currentX = meanX;
    zeroY = currentY = meanY;
    Train();
    x = zeroX;
    y = zeroY;
}

void GameStick::Train() {
    if (currentX < minX) minX = currentX;
    if (currentX > maxX) maxX = currentX;
    if (currentY < minY) minY = currentY;
    if (currentY > maxY) maxY = currentY;
    rangeLeft = std::max(zeroX - minX, kMinRange);
    rangeUp = std::max(zeroY - minY, kMinRange);
    rangeRight = std::max(maxX - zeroX, kMinRange);
    rangeDown = std::max(maxY - zeroY, kMinRange);
}

void GameStick::GetPosition(float& x, float& y) {
    // Qualified because Update in this class calls GetPosition, so a plain call would recurse
    // without end.
    BJoystick::Update();
    currentX = horizontal;
    currentY = vertical;
    Train();
    const float dx = currentX - zeroX;
    // With rest at 0, a first push to 25 gives -25 / 50 = -0.5, the minimum range applying; a push
    // to 200 gives -1.
    x = -(dx / (dx < 0 ? rangeLeft : rangeRight));
    const float dy = currentY - zeroY;
    y = -(dy / (dy > 0 ? rangeDown : rangeUp));
}

bool GameStick::IsButtonPressed(int mask) {
    BJoystick::Update();
    return ((mask & 1) && !button1) || ((mask & 2) && !button2);
}

void GameStick::GetAbsolutePosition(int16_t& x, int16_t& y) {
    BJoystick::Update();
    x = horizontal;
    y = vertical;
    currentX = x;
    currentY = y;
    Train();
}

void GameStick::GetZeroPosition(int16_t& x, int16_t& y) {
    x = static_cast<int16_t>(zeroX); // truncation toward zero
    y = static_cast<int16_t>(zeroY);
}

void GameStick::Update() {
    float x, y;
    GetPosition(x, y);
}
