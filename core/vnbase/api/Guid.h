#pragma once

#include <windows.h>
#include <dshow.h>

#include <cstdint>
#include <string_view>

// Rules for all interfaces in this folder:
//
// - They are a binary contract. Slot order, IIDs and record layouts never change.
// - An interface pointer that is returned carries one reference for the receiver, and a returned string or
//   array is the receiver's to free with CoTaskMemFree, unless the operation says otherwise. Arguments,
//   those of callbacks included, are only lent for the call.
// - "Raises" means that an IDShowError is thrown. Catch it by reference.
// - Any call that makes an object, a collection or a copy of a text or a block may throw std::bad_alloc when
//   memory runs out, whether its sentence says so or not. Making a filter graph may also throw a char* to the
//   text "Thread could not be started", or the int -1 (see IDShowFilterGraph). The library throws nothing
//   else itself; what plug-in code or the caller's own code throws while a call runs it on the caller's
//   thread passes through, and what an event sink or a frame callback throws goes no further.
// - The camera settings (Morvane::IVCD*) and the library's DirectShow filters throw nothing: they answer
//   HRESULTs, E_OUTOFMEMORY for lack of memory.
// - The caller initialises COM on its threads, and makes the calls on one object from one thread at a time.

namespace vnbase {

// A GUID from its registry form. A malformed text does not compile.
consteval GUID guid(std::string_view text) {
    if (text.size() != 38) {
        throw "a GUID has 38 characters";
    }
    const auto hex = [text](size_t first, size_t count) {
        uint32_t value = 0;
        for (const char c : text.substr(first, count)) {
            const size_t digit = std::string_view("0123456789ABCDEF").find(c);
            value = value * 16 + (digit < 16 ? digit : throw "not an upper-case hexadecimal digit");
        }
        return value;
    };
    GUID result{hex(1, 8), static_cast<uint16_t>(hex(10, 4)), static_cast<uint16_t>(hex(15, 4)), {}};
    for (size_t i = 0; i < 8; ++i) {
        result.Data4[i] = static_cast<uint8_t>(hex(i < 2 ? 20 + 2 * i : 21 + 2 * i, 2));
    }
    return result;
}

}  // namespace vnbase

// Make __uuidof(type) answer an IID. Both stand at global scope.
#define VN_BIND_IID(type, iid)                                                                      \
    __CRT_UUID_DECL(type, (iid).Data1, (iid).Data2, (iid).Data3, (iid).Data4[0], (iid).Data4[1],    \
                    (iid).Data4[2], (iid).Data4[3], (iid).Data4[4], (iid).Data4[5], (iid).Data4[6], \
                    (iid).Data4[7])
#define VN_DECLARE_IID(type, text) VN_BIND_IID(type, vnbase::guid(text))
