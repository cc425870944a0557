// Fake joysticks of the headless backend, for tests: a named device that
// BJoystick::Open finds before the system's, whose readings the test sets.
//
//   kit::headless::AddFakeJoystick("fake1", {0, 0, true, true});
//   kit::headless::QueueFakeReadings("fake1", {{30, 0, true, true}});
//   ... Open("fake1"), Update(): 30, 0 once, then the resting reading again
//
// Each poll (BJoystick::Update) takes the next queued reading, or the
// current one when the queue is empty; a queued reading becomes the current
// one. The button flags are the device's raw flags: clear while held.
//
// Threads: any; the devices' state has its own lock.
#pragma once

#include "host/kit/Joystick.h"

#include <string>
#include <vector>

namespace kit::headless {

struct FakeReading {
    int16 horizontal = 0;
    int16 vertical = 0;
    bool button1 = true;
    bool button2 = true;
};

// Adds (or resets) a device of that name at rest on the reading.
void AddFakeJoystick(const std::string& name, FakeReading rest = {});
void SetFakeReading(const std::string& name, FakeReading reading);
void QueueFakeReadings(const std::string& name, const std::vector<FakeReading>& readings);
// A device that stops answering keeps its last reading in BJoystick.
void SetFakeAnswering(const std::string& name, bool answering);
// Polls taken since the device was added, and whether it is open now.
int64 FakePolls(const std::string& name);
bool FakeOpen(const std::string& name);

} // namespace kit::headless
