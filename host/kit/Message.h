// A message: a 32-bit code (`what`) and named, typed fields. A name may hold
// several values of one type, found by index in the order they were added.
// The codes the kit itself sends are listed here.
#pragma once

#include "host/kit/Entry.h"
#include "host/kit/Point.h"
#include "host/kit/SupportDefs.h"

#include <string>
#include <vector>

enum : uint32 {
    B_QUIT_REQUESTED = FourCC("_QRQ"),
    B_ABOUT_REQUESTED = FourCC("_ABR"),
    B_READY_TO_RUN = FourCC("_RTR"),
    B_ARGV_RECEIVED = FourCC("_ARG"),
    B_KEY_DOWN = FourCC("_KYD"),
    B_KEY_UP = FourCC("_KYU"),
    B_MOUSE_DOWN = FourCC("_MDN"),
    B_PULSE = FourCC("_PUL"),
    B_REFS_RECEIVED = FourCC("_RRC"),
    B_SAVE_REQUESTED = FourCC("SAVE"),
    B_CANCEL = FourCC("_CNC"),
};

enum type_code : uint32 {
    B_INT32_TYPE = FourCC("LONG"),
    B_INT64_TYPE = FourCC("LLNG"),
    B_BOOL_TYPE = FourCC("BOOL"),
    B_FLOAT_TYPE = FourCC("FLOT"),
    B_STRING_TYPE = FourCC("CSTR"),
    B_REF_TYPE = FourCC("RREF"),
    B_POINT_TYPE = FourCC("BPNT"),
    B_POINTER_TYPE = FourCC("PNTR"),
};

class BMessage {
  public:
    uint32 what = 0;

    BMessage() = default;
    explicit BMessage(uint32 code) : what(code) {}

    status_t AddInt32(const char* name, int32 value);
    status_t AddInt64(const char* name, int64 value);
    status_t AddBool(const char* name, bool value);
    status_t AddString(const char* name, const char* value);
    status_t AddRef(const char* name, const entry_ref* ref);
    status_t AddPoint(const char* name, BPoint value);

    // B_OK, B_NAME_NOT_FOUND (no such field), B_BAD_TYPE (another type) or
    // B_BAD_INDEX (fewer values). The output is untouched on failure.
    status_t FindInt32(const char* name, int32* value) const { return FindInt32(name, 0, value); }
    status_t FindInt32(const char* name, int32 index, int32* value) const;
    status_t FindBool(const char* name, bool* value) const;
    // The string stays valid while the message lives and is not changed.
    status_t FindString(const char* name, const char** value) const {
        return FindString(name, 0, value);
    }
    status_t FindString(const char* name, int32 index, const char** value) const;
    status_t FindRef(const char* name, entry_ref* ref) const { return FindRef(name, 0, ref); }
    status_t FindRef(const char* name, int32 index, entry_ref* ref) const;

    // Convenience: the value, or the default when the field is missing.
    int32 GetInt32(const char* name, int32 defaultValue) const;
    bool GetBool(const char* name, bool defaultValue) const;

    // Number of values of a field (0 when missing); its type in *type.

  private:
    struct Value {
        int64 integer = 0;
        std::string text; // strings and entry_ref paths
    };
    struct Field {
        std::string name;
        type_code type;
        std::vector<Value> values;
    };
    Value* AddValue(const char* name, type_code type, status_t& status);
    const Value* FindValue(const char* name, type_code type, int32 index, status_t& status) const;
    std::vector<Field> mFields;
};
