// Fake joysticks for tests, offered to BJoystick::Open through the kit's
// opener hook.
#include "host/kit/headless/JoystickFake.h"

#include <deque>
#include <map>
#include <memory>
#include <mutex>

namespace {

// Keeps named joystick states that tests change and devices read, all under one mutex.
// AddFakeJoystick stores a state and installs OpenFake, which hands out a FakeDevice sharing that
// state, so later changes to it reach a device already open. A fake must therefore be added before
// it can be opened or given readings.
struct FakeState {
    kit::headless::FakeReading current;
    std::deque<kit::headless::FakeReading> queued;
    bool answering = true;
    int64 polls = 0;
    int openCount = 0;
};

std::mutex gFakeMutex;
std::map<std::string, std::shared_ptr<FakeState>> gFakes;

class FakeDevice : public kit::JoystickDevice {
  public:
    explicit FakeDevice(std::shared_ptr<FakeState> state) : mState(std::move(state)) {
        // No lock here: OpenFake already holds gFakeMutex, which cannot be taken twice by one
        // thread.
        ++mState->openCount;
    }
    ~FakeDevice() override {
        std::lock_guard<std::mutex> guard(gFakeMutex);
        --mState->openCount;
    }
    bool Poll(int16& horizontal, int16& vertical, bool& button1, bool& button2) override {
        std::lock_guard<std::mutex> guard(gFakeMutex);
        // Counted before the check, so polls of a device that does not answer count too; its
        // outputs are left untouched.
        ++mState->polls;
        if (!mState->answering) return false;
        if (!mState->queued.empty()) {
            // The last queued reading stays in force once the queue is empty.
            mState->current = mState->queued.front();
            mState->queued.pop_front();
        }
        horizontal = mState->current.horizontal;
        vertical = mState->current.vertical;
        button1 = mState->current.button1;
        button2 = mState->current.button2;
        return true;
    }

  private:
    std::shared_ptr<FakeState> mState;
};

std::unique_ptr<kit::JoystickDevice> OpenFake(const char* name) {
    std::lock_guard<std::mutex> guard(gFakeMutex);
    auto it = gFakes.find(name);
    if (it == gFakes.end()) return nullptr;
    return std::make_unique<FakeDevice>(it->second);
}

// The caller must hold gFakeMutex.
std::shared_ptr<FakeState> Find(const std::string& name) {
    auto it = gFakes.find(name);
    return it == gFakes.end() ? nullptr : it->second;
}

} // namespace

void kit::headless::AddFakeJoystick(const std::string& name, FakeReading rest) {
    {
        std::lock_guard<std::mutex> guard(gFakeMutex);
        auto state = std::make_shared<FakeState>();
        state->current = rest;
        // Adding a name again starts a fresh state with its counts at 0; a device still open keeps
        // the old one.
        gFakes[name] = state;
    }
    kit::SetJoystickOpener(OpenFake);
}

void kit::headless::SetFakeReading(const std::string& name, FakeReading reading) {
    std::lock_guard<std::mutex> guard(gFakeMutex);
    if (auto s = Find(name)) {
        // Readings still queued would otherwise replace the new one at the next poll.
        s->queued.clear();
        s->current = reading;
    }
}

void kit::headless::QueueFakeReadings(const std::string& name,
                                      const std::vector<FakeReading>& readings) {
    std::lock_guard<std::mutex> guard(gFakeMutex);
    // Appended after those still waiting; an unknown name is ignored.
    if (auto s = Find(name)) s->queued.insert(s->queued.end(), readings.begin(), readings.end());
}

void kit::headless::SetFakeAnswering(const std::string& name, bool answering) {
    std::lock_guard<std::mutex> guard(gFakeMutex);
    if (auto s = Find(name)) s->answering = answering;
}

int64 kit::headless::FakePolls(const std::string& name) {
    std::lock_guard<std::mutex> guard(gFakeMutex);
    auto s = Find(name);
    return s ? s->polls : 0;
}

bool kit::headless::FakeOpen(const std::string& name) {
    std::lock_guard<std::mutex> guard(gFakeMutex);
    auto s = Find(name);
    return s && s->openCount > 0;
}
