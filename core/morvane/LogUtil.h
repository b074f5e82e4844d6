#pragma once

#include <atomic>
#include <cstdio>

#include "dsbase/Unknown.h"
#include "vnbase/api/ILogUtil.h"
#include "win32/Owned.h"

namespace morvane_dll {

// The library's log: a file, the debugger output, both or neither, as the registry says. It installs itself
// as the module's log target.
class morvane_dll_logutil final : public CImplements<CUnknown, vnbase::ILogUtil> {
public:
    morvane_dll_logutil();
    ~morvane_dll_logutil() override;

    void setLevel(uint32_t levelWord) override { levelWord_ = levelWord; }
    uint32_t getLevel() override { return hasOutput() ? levelWord_.load() : 0; }
    // Never raises: a piece is written whole without memory of the heap.
    void write(const wchar_t* text) noexcept override;

private:
    void writeStart() noexcept;
    bool hasOutput() const { return file_ || debuggerOutput_; }
    void openOutputs();

    tOwned<FILE*, std::fclose> file_;
    bool debuggerOutput_ = false;
    std::atomic<uint32_t> levelWord_;
};

}  // namespace morvane_dll
