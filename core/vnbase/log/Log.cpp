#include "vnbase/log/Log.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <charconv>
#include <new>
#include <string_view>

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

// Each piece is converted on the stack, so that the log goes on when memory runs out.
logstream& logstream::operator<<(const char* text) {
    std::string_view rest(text ? text : "");
    constexpr size_t kBlock = 256;
    while (!rest.empty()) {
        size_t length = std::min(rest.size(), kBlock);
        // A block ends before a character's continuation bytes.
        while (length < rest.size() && length > 0 &&
               (static_cast<unsigned char>(rest[length]) & 0xC0) == 0x80) {
            --length;
        }
        if (length == 0) {
            length = std::min(rest.size(), kBlock);
        }
        std::array<wchar_t, kBlock + 1> wide{};
        const int written = MultiByteToWideChar(CP_UTF8, 0, rest.data(), static_cast<int>(length),
                                                wide.data(), static_cast<int>(kBlock));
        wide[std::max(written, 0)] = L'\0';
        *this << wide.data();
        rest.remove_prefix(length);
    }
    return *this;
}

logstream& logstream::operator<<(const std::wstring& text) {
    return *this << text.c_str();
}

logstream& logstream::operator<<(int32_t number) {
    std::array<char, 16> text{};
    std::to_chars(text.data(), text.data() + text.size() - 1, number);
    return *this << text.data();
}

logstream& logstream::operator<<(uint32_t number) {
    std::array<char, 16> text{};
    std::to_chars(text.data(), text.data() + text.size() - 1, number);
    return *this << text.data();
}

logstream& logstream::operator<<(const GUID& guid) {
    std::array<wchar_t, 39> text{};
    StringFromGUID2(guid, text.data(), static_cast<int>(text.size()));
    return *this << text.data();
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
