#include "vnbase/log/Log.h"

#include <atomic>
#include <new>

#include "vnbase/error/Errors.h"
#include "win32/ComPtr.h"
#include "win32/Strings.h"

using namespace win32_utils;

namespace vnbase {
namespace {

// Holds one reference on the target, but has no destructor: when the process ends, a plug-in module's statics
// are destroyed before the library asks it to shut down, and this one must still work then.
class logutil final : public tLogTargetWrapper {
public:
    tComPtr<ILogUtil> exchange(tComPtr<ILogUtil> target) { return adopt(target_.exchange(target.detach())); }

    void setLevel(uint32_t levelWord) override {
        if (ILogUtil* target = target_) {
            target->setLevel(levelWord);
        }
    }
    uint32_t getLevel() override {
        ILogUtil* target = target_;
        return target ? target->getLevel() : 0;
    }
    void write(const wchar_t* text) override {
        if (ILogUtil* target = target_) {
            target->write(text);
        }
    }
    bool hasTarget() override { return target_ != nullptr; }

private:
    // The shut-down takes the target out before it stops the event thread, and destroys it only afterwards.
    std::atomic<ILogUtil*> target_ = nullptr;
};

constinit logutil holder;

const struct sExitCleanUp {
    ~sExitCleanUp() { setLogTarget(nullptr); }
} exitCleanUp;

}  // namespace

void setLogTarget(ILogUtil* target) {
    holder.exchange(target);
}

bool isLogEnabled(uint32_t level, uint32_t flags) {
    const uint32_t levelWord = holder.getLevel();
    return holder.hasTarget() && (LOWORD(levelWord) >= level || (levelWord & flags) != 0);
}

logstream& getLogStream() {
    static logstream stream;
    return stream;
}

logstream& logstream::operator<<(const wchar_t* text) {
    if (text) {
        holder.write(text);
    }
    return *this;
}

logstream& logstream::operator<<(const char* text) {
    return *this << utf8ToWString(text ? text : "");
}

logstream& logstream::operator<<(const std::wstring& text) {
    return *this << text.c_str();
}

logstream& logstream::operator<<(int32_t number) {
    return *this << toText(number);
}

logstream& logstream::operator<<(uint32_t number) {
    return *this << toText(number);
}

logstream& logstream::operator<<(const GUID& guid) {
    return *this << toText(guid);
}

logstream& logstream::operator<<(const IDShowError* error) {
    // Logging never raises, and an entry without the error's text would look like an error without one.
    try {
        return *this << formatError(error, false, true);
    } catch (const std::bad_alloc&) {
        return *this << L"The error could not be rendered for lack of memory.\n\n";
    } catch (...) {
        return *this << L"The error could not be rendered.\n\n";
    }
}

}  // namespace vnbase
