/*
 * Stores a message's values as a list of named fields, each with one type and a growing list of
 * values. The Add methods go through AddValue, which finds or creates the field and returns an
 * empty slot to fill; the Find methods go through FindValue, which checks name, type and index in
 * that order. Both return null with the reason in the status. Numbers and booleans share the
 * integer member, while strings, paths and points share the text member, so the field's type alone
 * tells how to read a value.
 */
#include "host/kit/Message.h"

#include <cstring>

// The first value fixes a field's type: adding a string under a name that holds an int32 gives
// B_BAD_TYPE and adds nothing. The returned pointer goes into a vector, so it must be filled
// before the next add.
BMessage::Value* BMessage::AddValue(const char* name, type_code type, status_t& status) {
    if (!name) {
        status = B_BAD_VALUE;
        return nullptr;
    }
    for (Field& f : mFields)
        if (f.name == name) {
            if (f.type != type) {
                status = B_BAD_TYPE;
                return nullptr;
            }
            status = B_OK;
            return &f.values.emplace_back();
        }
    mFields.push_back({name, type, {}});
    status = B_OK;
    return &mFields.back().values.emplace_back();
}

const BMessage::Value* BMessage::FindValue(const char* name, type_code type, int32 index,
                                           status_t& status) const {
    if (!name) {
        status = B_BAD_VALUE;
        return nullptr;
    }
    for (const Field& f : mFields)
        if (f.name == name) {
            if (f.type != type) {
                status = B_BAD_TYPE;
                return nullptr;
            }
            if (index < 0 || index >= int32(f.values.size())) {
                status = B_BAD_INDEX;
                return nullptr;
            }
            status = B_OK;
            return &f.values[index];
        }
    status = B_NAME_NOT_FOUND;
    return nullptr;
}

status_t BMessage::AddInt32(const char* name, int32 value) {
    status_t s;
    if (Value* v = AddValue(name, B_INT32_TYPE, s)) v->integer = value;
    return s;
}

status_t BMessage::AddInt64(const char* name, int64 value) {
    status_t s;
    if (Value* v = AddValue(name, B_INT64_TYPE, s)) v->integer = value;
    return s;
}

status_t BMessage::AddBool(const char* name, bool value) {
    status_t s;
    if (Value* v = AddValue(name, B_BOOL_TYPE, s)) v->integer = value;
    return s;
}

status_t BMessage::AddString(const char* name, const char* value) {
    // Checked before AddValue, which would otherwise leave an empty value behind in the field.
    if (!value) return B_BAD_VALUE;
    status_t s;
    if (Value* v = AddValue(name, B_STRING_TYPE, s)) v->text = value;
    return s;
}

status_t BMessage::AddRef(const char* name, const entry_ref* ref) {
    if (!ref) return B_BAD_VALUE;
    status_t s;
    // Only the path is kept. The separate type code stops FindString from reading it as a string.
    if (Value* v = AddValue(name, B_REF_TYPE, s)) v->text = ref->path;
    return s;
}

// The point is kept as its raw bytes. The explicit length matters because a coordinate such as 0
// has zero bytes, which would end a C string.
status_t BMessage::AddPoint(const char* name, BPoint value) {
    status_t s;
    if (Value* v = AddValue(name, B_POINT_TYPE, s))
        v->text.assign(reinterpret_cast<const char*>(&value), sizeof value);
    return s;
}

status_t BMessage::FindInt32(const char* name, int32 index, int32* value) const {
    status_t s;
    // Narrowing loses nothing, since only AddInt32 fills fields of this type.
    if (const Value* v = FindValue(name, B_INT32_TYPE, index, s)) *value = int32(v->integer);
    return s;
}

status_t BMessage::FindBool(const char* name, bool* value) const {
    status_t s;
    if (const Value* v = FindValue(name, B_BOOL_TYPE, 0, s)) *value = v->integer != 0;
    return s;
}

status_t BMessage::FindString(const char* name, int32 index, const char** value) const {
    status_t s;
    if (const Value* v = FindValue(name, B_STRING_TYPE, index, s)) *value = v->text.c_str();
    return s;
}

status_t BMessage::FindRef(const char* name, int32 index, entry_ref* ref) const {
    status_t s;
    if (const Value* v = FindValue(name, B_REF_TYPE, index, s)) ref->path = v->text;
    return s;
}

// The default is returned after any failed find, so also when the field has another type.
int32 BMessage::GetInt32(const char* name, int32 defaultValue) const {
    int32 value = defaultValue;
    FindInt32(name, &value);
    return value;
}

bool BMessage::GetBool(const char* name, bool defaultValue) const {
    bool value = defaultValue;
    FindBool(name, &value);
    return value;
}
