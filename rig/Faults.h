#pragma once

#include <windows.h>

#include <map>
#include <mutex>
#include <string>
#include <string_view>

namespace rig {

// Lets a test make the calls to a rig object fail, and see which were made. A call is named as in
// "IAMStreamConfig::SetFormat".
class CFaults {
public:
    // Every such call fails from now on; S_OK mends it.
    void fail(std::string call, HRESULT hr = E_FAIL);

    // Only the call with that number fails, whatever it is, counted from 0 and from now.
    void failNth(size_t number);

    // The name of the call that failNth hit; empty while none has.
    std::string struck() const;

    size_t count(std::string_view call) const;

    // For rig objects: the scripted failure of `call`, or else the result of `work`.
    template <class Work>
    HRESULT run(std::string_view call, Work&& work) {
        const HRESULT hr = check(call);
        return FAILED(hr) ? hr : work();
    }
    HRESULT check(std::string_view call);

private:
    struct sCall {
        size_t count = 0;
        HRESULT result = S_OK;
    };

    mutable std::mutex mutex_;
    std::map<std::string, sCall, std::less<>> calls_;
    size_t untilFailure_ = 0;  // 1 for the next call, 0 for none
    std::string struck_;
};

}  // namespace rig
