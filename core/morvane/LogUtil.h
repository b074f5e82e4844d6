#pragma once

#include <atomic>
#include <cstdio>
#include <string>

#include "dsbase/Unknown.h"
#include "vnbase/api/ILogUtil.h"
#include "vnbase/log/Log.h"
#include "win32/Owned.h"

namespace morvane_dll {

// The library's log: a file, the debugger output, both or neither, as the registry says. It installs itself
// as the module's log target.
class morvane_dll_logutil final : public CImplements<CUnknown, vnbase::ILogUtil> {
public:
    // The default file lies in `libraryFolder`; without that folder only a file that the registry names
    // whole is opened.
    explicit morvane_dll_logutil(const std::wstring& libraryFolder);
    ~morvane_dll_logutil() override;

    // A framed error entry, when the level word lets errors through. Without a log file it goes to the
    // debugger output, whether or not that is on: it tells of a fault that may have kept the file from being
    // made.
    void reportError(const vnbase::sLogSite& site, std::wstring_view text);

    void setLevel(uint32_t levelWord) override { levelWord_ = levelWord; }
    uint32_t getLevel() override { return hasOutput() ? levelWord_.load() : 0; }
    // Never raises: a piece is written whole without memory of the heap.
    void write(const wchar_t* text) noexcept override;

private:
    void writeStart() noexcept;
    bool hasOutput() const { return file_ || debuggerOutput_; }
    void openOutputs(const std::wstring& libraryFolder);

    tOwned<FILE*, std::fclose> file_;
    bool debuggerOutput_ = false;
    std::atomic<uint32_t> levelWord_;
};

}  // namespace morvane_dll
