// The speaker of the ULA: one output level that changes at the T-state of
// the OUT that changed it, heard through the band-limited synthesis.
//
// The level is an amplitude in sample units; the sound area maps the port's
// speaker (bit 4) and MIC (bit 3) bits to it, the MIC bit far weaker, as the
// ULA's output pin mixes them (see sound/sound.cpp). Changes must come in
// the order of their T-states within a frame; a change stamped before an
// earlier one takes effect at the earlier one's time.
//
// Threads: the emulation thread.
#pragma once

#include "sound/synth.h"

#include <cstdint>

namespace sound {

class Beeper {
  public:
    explicit Beeper(Synth& synth) : mSynth(synth) {}
    // The output becomes `level` at `tstate` T-states into the frame.
    void Change(uint32_t tstate, int32_t level) {
        if (level == mLevel) return;
        if (tstate < mLast) tstate = mLast;
        mLast = tstate;
        const int32_t delta = level - mLevel;
        mLevel = level;
        if (mSynth.Channels() == 2)
            mSynth.AddStep(tstate, delta, delta);
        else
            mSynth.AddStep(tstate, delta);
    }
    // The frame of `length` T-states has ended.
    void EndFrame(uint32_t length) { mLast = mLast > length ? mLast - length : 0; }
    int32_t Level() const { return mLevel; }
    // Back to level 0 at the start of a frame (the synth was cleared).
    void Reset() { mLevel = 0, mLast = 0; }

  private:
    Synth& mSynth;
    int32_t mLevel = 0;
    uint32_t mLast = 0; // the time of the latest change
};

} // namespace sound
