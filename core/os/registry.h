// Id tables of the kernel layer: threads, semaphores and ports are reached by
// small positive ids that are never reused, so a stale id fails cleanly
// instead of naming a newer object. The tables are shared by every thread and
// guarded by their own mutex; the objects behind them carry their own locks.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>

namespace qelo::os {

template <typename T> class Registry {
  public:
    int32_t Add(std::shared_ptr<T> object) {
        std::lock_guard<std::mutex> guard(mMutex);
        if (mNext == INT32_MAX) return -1;
        const int32_t id = mNext++;
        mObjects.emplace(id, std::move(object));
        return id;
    }
    std::shared_ptr<T> Find(int32_t id) {
        std::lock_guard<std::mutex> guard(mMutex);
        auto it = mObjects.find(id);
        return it == mObjects.end() ? nullptr : it->second;
    }
    std::shared_ptr<T> Remove(int32_t id) {
        std::lock_guard<std::mutex> guard(mMutex);
        auto it = mObjects.find(id);
        if (it == mObjects.end()) return nullptr;
        std::shared_ptr<T> object = std::move(it->second);
        mObjects.erase(it);
        return object;
    }
    // The id of the first object for which f(object), called under the table's
    // lock, returns true; -1 when there is none.
    template <typename F> int32_t FindIf(F f) {
        std::lock_guard<std::mutex> guard(mMutex);
        for (auto& [id, object] : mObjects)
            if (f(*object)) return id;
        return -1;
    }

  private:
    std::mutex mMutex;
    std::map<int32_t, std::shared_ptr<T>> mObjects;
    int32_t mNext = 1;
};

// Turns a relative timeout in microseconds into a wait: false when the
// predicate did not come true in time. Very long timeouts wait for ever
// (the clock arithmetic would overflow otherwise).
template <typename Lock, typename Cond, typename Pred>
bool WaitFor(Cond& cond, Lock& lock, int64_t microseconds, Pred pred) {
    constexpr int64_t kForever = int64_t(1) << 52; // about 142 years
    if (microseconds >= kForever) {
        cond.wait(lock, pred);
        return true;
    }
    return cond.wait_for(lock, std::chrono::microseconds(microseconds), pred);
}

} // namespace qelo::os
