// Fuzzes the ROM images: the input's first byte chooses the model and which
// image it replaces (a BASIC ROM, the Interface 1 or the Multiface image);
// the rest is the image, loaded as the settings name it. Loading, the tape
// trap patches and the RS232 patches must stay within the pages whatever
// the image holds. (The image's code is not run: its traps would reach the
// host's files.)
#include "snapshot_fuzz.h"

#include "peripherals/if1.h"

#include <cstring>
#include <string>

namespace {

bool Set(const char* option, const std::string& value) {
    for (const struct option* o = kOptions; o->name; o++)
        if (strcmp(o->name, option) == 0)
            return ZXConfig::smpConf->ProcessOption(o->val, value.c_str());
    return false;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    snapshot_fuzz::Setup();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    struct Slot {
        int model;
        const char* option;
        const char* original;
    };
    static const Slot kSlots[] = {
        {48, "rom48", "spectrum.rom"},  {128, "rom1280", "128-0.rom"},
        {128, "rom1281", "128-1.rom"},  {3, "rompl30", "pl3-0.rom"},
        {3, "rompl33", "pl3-3.rom"},    {48, "if1Rom", "if1.rom"},
        {128, "mf128Rom", "mf128.rom"}, {48, "rom48", "spectrum.rom"},
    };
    const Slot& slot = kSlots[data[0] & 7];
    ZXConfig& conf = *ZXConfig::smpConf;
    const std::string image = snapshot_fuzz::gDir + "/fuzz.rom";
    snapshot_fuzz::WriteBytes(image, data + 1, size - 1);
    conf.if1 = slot.option == std::string("if1Rom") || (data[0] & 8);
    conf.mf128 = slot.option == std::string("mf128Rom");
    Set(slot.option, image);
    conf.machine = 0; // SelectModel loads the images even for the same model
    if (SelectModel(slot.model, 1) == 0 && conf.if1) SetRs232Traps();
    Set(slot.option, snapshot_fuzz::gDir + "/" + slot.original);
    return 0;
}
