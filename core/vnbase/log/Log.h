#pragma once

#include <string>

#include "vnbase/api/IDShowError.h"
#include "vnbase/api/ILogUtil.h"

namespace win32_utils {

// The log target as the gate and the stream see it.
struct tLogTargetWrapper {
    virtual void setLevel(uint32_t levelWord) = 0;
    virtual uint32_t getLevel() = 0;
    virtual void write(const wchar_t* text) = 0;
    virtual bool hasTarget() = 0;
};

}  // namespace win32_utils

namespace vnbase {

inline constexpr uint32_t kLogErrors = 16;
inline constexpr uint32_t kLogNotes = 32;
inline constexpr uint32_t kLogLifetime = 48;
inline constexpr uint32_t kLogDetails = 64;
inline constexpr uint32_t kLogInformation = 80;
inline constexpr uint32_t kLogFlagDetails = 0x20000;
inline constexpr uint32_t kLogFlagAdapterFolder = 0x40000;

// Installs the log of this module, or none. It has no lock: only start-up, binding and shut-down call it.
void setLogTarget(ILogUtil* target);

// Whether the target's level is at least `level`, or it has one of `flags`.
bool isLogEnabled(uint32_t level, uint32_t flags = 0);

// Writes each piece straight to the target, without a look at the level. Narrow text is UTF-8.
struct logstream {
    logstream& operator<<(const char* text);
    logstream& operator<<(const wchar_t* text);
    logstream& operator<<(const std::wstring& text);
    logstream& operator<<(int32_t number);
    logstream& operator<<(uint32_t number);
    logstream& operator<<(const GUID& guid);
    // The error with its location, but without its causes. An error that can't be rendered is a line that
    // says so.
    logstream& operator<<(const IDShowError* error);
};

logstream& getLogStream();

// The location that a log entry reports; a constant for the same reason as an sErrorSite.
struct sLogSite {
    const char* source;
    uint32_t line;
};

// Writes the pieces when the gate is open for `level` or `flags`.
template <uint32_t level, uint32_t flags = 0, class... Pieces>
void logText(const Pieces&... pieces) {
    if (isLogEnabled(level, flags)) {
        (getLogStream() << ... << pieces);
    }
}

// A located note. Its text ends with its own line feed.
template <class... Pieces>
void logNote(const sLogSite& site, const Pieces&... pieces) {
    logText<kLogNotes>(site.source, "(", site.line, ") :", "\t", pieces...);
}

// A framed error entry.
template <class... Pieces>
void logError(const sLogSite& site, const Pieces&... pieces) {
    constexpr const char* kFrame = "\n---------------------------\n";
    logText<kLogErrors>(kFrame, site.source, "(", site.line, ") :", "\t", pieces..., kFrame);
}

}  // namespace vnbase
