/*
 * Keeps events sorted in a fixed array, earliest at index 0: Post shifts later ones up, Take
 * removes the front, and StartFrame rebases the rest.
 */
#include "machine/schedule.h"

Schedule TheSchedule;

bool Schedule::Post(int t, Event event) {
    if (mCount == kCapacity) return false;
    // After every event at the same T-state or before it.
    int at = mCount;
    while (at > 0 && mEntries[at - 1].t > t) {
        mEntries[at] = mEntries[at - 1];
        --at;
    }
    mEntries[at] = {t, event};
    ++mCount;
    return true;
}

Schedule::Entry Schedule::Take() {
    const Entry first = mEntries[0];
    for (int i = 1; i < mCount; ++i)
        mEntries[i - 1] = mEntries[i];
    --mCount;
    return first;
}

void Schedule::StartFrame(int length) {
    // With length 69888 an event at 69900 becomes 12; kNever stays put.
    for (int i = 0; i < mCount; ++i)
        if (mEntries[i].t != kNever) mEntries[i].t -= length;
}
