#include "host/kit/SoundPlayer.h"

#ifdef QELO_HAVE_SDL2
#include "host/kit/Sdl.h"

namespace {

// Stops the audio subsystem; when no part of SDL is left in use (the
// joystick may still use it), SDL_Quit frees what SDL keeps for the whole
// library and for this thread (its error text and thread-local table, which
// SDL frees only for its own threads otherwise).
void StopAudio() {
    const kit::SdlFunctions& sdl = *kit::Sdl();
    sdl.QuitSubSystem(SDL_INIT_AUDIO);
    if (sdl.WasInit(0) == 0) sdl.Quit();
}

} // namespace
#endif

BSoundPlayer::BSoundPlayer(const media_raw_audio_format* format, const char* name,
                           BufferPlayer playBuffer, void* cookie)
    : mFormat(format ? *format : media_raw_audio_format{}), mPlayBuffer(playBuffer),
      mCookie(cookie) {
#ifdef QELO_HAVE_SDL2
    (void)name;
    const kit::SdlFunctions* sdl = kit::Sdl();
    if (!sdl) {
        mError = kit::SdlLoadError();
        return;
    }
    if (sdl->InitSubSystem(SDL_INIT_AUDIO) != 0) {
        mError = sdl->GetError();
        if (sdl->WasInit(0) == 0) sdl->Quit();
        return;
    }
    SDL_AudioSpec want = {};
    want.freq = int(mFormat.frame_rate);
    want.format = AUDIO_S16SYS;
    want.channels = Uint8(mFormat.channel_count);
    want.samples = Uint16(mFormat.buffer_size / (2 * mFormat.channel_count));
    want.userdata = this;
    want.callback = [](void* self, Uint8* stream, int length) {
        auto* player = static_cast<BSoundPlayer*>(self);
        player->mPlayBuffer(player->mCookie, stream, size_t(length), player->mFormat);
    };
    SDL_AudioSpec have = {};
    // The device converts to whatever it plays, so the format stays ours.
    mDevice = sdl->OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (!mDevice) {
        mError = sdl->GetError();
        StopAudio();
        return;
    }
    mFormat.buffer_size = size_t(have.size);
#else
    (void)name;
    mError = "built without SDL2";
#endif
}

BSoundPlayer::~BSoundPlayer() {
#ifdef QELO_HAVE_SDL2
    if (mDevice) {
        kit::Sdl()->CloseAudioDevice(mDevice);
        StopAudio();
    }
#endif
}

status_t BSoundPlayer::Start() {
#ifdef QELO_HAVE_SDL2
    if (!mDevice) return B_ERROR;
    kit::Sdl()->PauseAudioDevice(mDevice, 0);
    return B_OK;
#else
    return B_ERROR;
#endif
}

void BSoundPlayer::Stop() {
#ifdef QELO_HAVE_SDL2
    if (mDevice) kit::Sdl()->PauseAudioDevice(mDevice, 1);
#endif
}
