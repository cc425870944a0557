// A sound player: an output stream of the host's audio device that asks the
// caller for each buffer, on a thread of its own, as the device needs it.
//
// The format is 16-bit signed samples in host byte order, interleaved, at
// the asked frame rate and channel count (the device converts if it wants
// another); buffer_size (bytes) sets the device's buffer, and so the
// latency it adds. Real devices come from SDL2's audio subsystem, which
// reaches PipeWire, PulseAudio or ALSA as the desktop has them
// (SDL_AUDIODRIVER=dummy gives a device that plays nothing in real time).
// Built without SDL2, no player starts.
//
// Threads: the object is made, started and deleted on one thread; PlayBuffer
// runs on the device's thread and must fill the whole buffer.
#pragma once

#include "host/kit/SupportDefs.h"

#include <cstddef>
#include <string>

struct media_raw_audio_format {
    float frame_rate = 48000;
    uint32 channel_count = 2;
    size_t buffer_size = 2048; // bytes of one buffer
};

class BSoundPlayer {
  public:
    typedef void (*BufferPlayer)(void* cookie, void* buffer, size_t size,
                                 const media_raw_audio_format& format);

    BSoundPlayer(const media_raw_audio_format* format, const char* name, BufferPlayer playBuffer,
                 void* cookie);
    ~BSoundPlayer();
    BSoundPlayer(const BSoundPlayer&) = delete;
    BSoundPlayer& operator=(const BSoundPlayer&) = delete;

    // B_OK when the device is open; otherwise B_ERROR, and Error() says why.
    status_t InitCheck() const { return mDevice ? B_OK : B_ERROR; }
    const std::string& Error() const { return mError; }
    const media_raw_audio_format& Format() const { return mFormat; }
    status_t Start();
    void Stop();

  private:
    media_raw_audio_format mFormat;
    BufferPlayer mPlayBuffer;
    void* mCookie;
    uint32 mDevice = 0;
    std::string mError;
};
