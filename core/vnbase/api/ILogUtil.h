#pragma once

#include "vnbase/api/Guid.h"

namespace vnbase {

// The log that the library and its plug-in modules share. Any thread may call it.
struct ILogUtil : IUnknown {
    // The low 16 bits are the level; each high bit lets one group of messages through at any level.
    virtual void setLevel(uint32_t levelWord) = 0;
    // 0 while the log has nowhere to write.
    virtual uint32_t getLevel() = 0;
    // Writes the text at once and as it is, whatever the level.
    virtual void write(const wchar_t* text) = 0;
};

}  // namespace vnbase

VN_DECLARE_IID(vnbase::ILogUtil, "{97E557A7-8A70-4D89-8EC3-B6C838DC1C54}")
