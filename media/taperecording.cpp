// Recording the MIC output into a new tape (see taperecording.h).
#include "media/taperecording.h"

#include "core/fileuse.h"
#include "core/util.h"
#include "machine/io.h"
#include "media/tapeport.h"
#include "media/taperecorder.h"

#include <sys/stat.h>

#include <vector>

namespace {

// One recorder and one file name, shared by the functions below, are the whole state.
// StartRecording puts MicHeard into MicTap, which passes the MIC bit of each value on to the
// recorder; StopRecording takes it out again, has the recorder build the tape and replaces the
// file with it.
constexpr uint8_t kMicBit = 0x08;

TapeRecorder recorder;
std::string recordingName;

void MicHeard(uint8_t value) {
    recorder.Edge(TapeClock(), value & kMicBit);
}

// A name that exists and is not a regular file is refused, with a message.
bool Writable(const char* name) {
    struct stat status;
    return stat(name, &status) != 0 || !RefuseIfNotRegular(name, status.st_mode);
}

} // namespace

bool StartRecording(const char* name) {
    if (recorder.Recording()) StopRecording();
    // Checked after the stop above, so a refused name still ends the recording that was running.
    if (!name || !*name || !Writable(name)) return false;
    // A recording running when the program ends is written then.
    static bool hooked = false;
    // Registered once for the whole run; with no recording going, StopRecording returns at once.
    if (!hooked) OnQuit([] { StopRecording(); });
    hooked = true;
    recordingName = name;
    // The level of the last port write, so a first write with the same MIC bit makes no edge.
    recorder.Start(LastUlaOut & kMicBit);
    MicTap = MicHeard;
    OrvMesg(MESG_INFO, "recording the tape output into <%s>", name);
    return true;
}

bool StopRecording() {
    if (!recorder.Recording()) return false;
    MicTap = nullptr;
    // Copied before the clearing, as the messages and the write below still need it.
    const std::string name = recordingName;
    recordingName.clear();
    std::vector<uint8_t> tzx;
    std::string error;
    if (!recorder.Finish(tzx, error)) {
        OrvMesg(MESG_WARNING, "<%s>: %s; nothing written", name.c_str(), error.c_str());
        return false;
    }
    if (!Writable(name.c_str())) return false;
    if (!ReplaceFile(name.c_str(), tzx.data(), tzx.size())) {
        OrvMesg(MESG_ERROR_ERRNO, "couldn't write the recorded tape <%s>, the file is as it was",
                name.c_str());
        return false;
    }
    TagFile(name.c_str(), kTapeFileType);
    NoteFileUsed(name.c_str(), kTapeFileType);
    // Finish has to leave the edges in place: Full and Edges are asked after it, here and below.
    if (recorder.Full())
        OrvMesg(MESG_WARNING, "<%s>: the recording was cut at %zu edges", name.c_str(),
                recorder.Edges());
    OrvMesg(MESG_INFO, "recorded tape <%s> written: %zu edges", name.c_str(), recorder.Edges());
    return true;
}

bool Recording() {
    return recorder.Recording();
}

const std::string& RecordingName() {
    return recordingName;
}
