#include <cstring>
#include <vector>

#include "vnbase/api/Morvane.h"
#include "vnbase/filter/InnerInterface.h"
#include "win32/Strings.h"

using namespace win32_utils;

namespace morvane_dll {
namespace {

// One property as the driver returns it. The first 24 bytes are the request's header.
class CPropertyBlock {
public:
    // The block counts as read only when the driver fills exactly `length` bytes.
    CPropertyBlock(IKsPropertySet& device, const GUID& set, DWORD property, DWORD length) : bytes_(length) {
        DWORD support = 0;
        DWORD returned = 0;
        read_ =
            SUCCEEDED(device.QuerySupported(set, property, &support)) &&
            (support & KSPROPERTY_SUPPORT_GET) != 0 &&
            SUCCEEDED(device.Get(set, property, bytes_.data(), length, bytes_.data(), length, &returned)) &&
            returned == length;
    }

    explicit operator bool() const { return read_; }

    template <class Number>
    Number numberAt(size_t offset) const {
        Number number;
        std::memcpy(&number, &bytes_[offset], sizeof number);
        return number;
    }

    // Up to the first zero or the end of the block.
    wchar_t* textAt(size_t offset) const {
        const std::string_view rest(&bytes_[offset], bytes_.size() - offset);
        return copyToTaskMem(utf8ToWString(rest.substr(0, rest.find('\0'))));
    }

private:
    std::vector<char> bytes_;
    bool read_;
};

bool readDeviceInfo(IKsPropertySet& device, sHVNVidCapDevInfo& info) {
    bool anyRead = false;
    if (const CPropertyBlock block{device, PROPSETID_VidCapDevInfo, 100, 288}) {
        info.prop100Value = block.numberAt<uint32_t>(24);
        info.prop100Text = block.textAt(28);
        anyRead = true;
    }
    if (const CPropertyBlock block{device, PROPSETID_VidCapDevInfo, 103, 288}) {
        info.prop103Value = block.numberAt<uint32_t>(24);
        anyRead = true;
    }
    if (const CPropertyBlock block{device, PROPSETID_VidCapDevInfo, 101, 288}) {
        info.prop101Value = block.numberAt<uint64_t>(24);
        info.prop101Text = block.textAt(32);
        anyRead = true;
    }
    if (const CPropertyBlock block{device, PROPSETID_VidCapDevInfo, 102, 296}) {
        info.prop102ValueA = block.numberAt<uint32_t>(28);
        info.prop102ValueB = block.numberAt<uint32_t>(32);
        anyRead = true;
    }
    if (anyRead) {
        return true;
    }
    if (const CPropertyBlock block{device, PROPSETID_VidCapDevInfoLegacy, 1000, 32}) {
        info.prop101Value = block.numberAt<uint32_t>(24);
    }
    return false;
}

}  // namespace

bool getHVNDeviceInfo(vnbase::IDShowFilter& device, sHVNVidCapDevInfo& info) {
    info.prop100Value = 0;
    info.prop100Text = nullptr;
    info.prop101Value = 0;
    info.prop101Text = nullptr;
    info.prop103Value = 0;
    try {
        const auto properties = vnbase::innerInterface<IKsPropertySet>(&device);
        return properties && readDeviceInfo(*properties, info);
    } catch (...) {
        return false;
    }
}

}  // namespace morvane_dll
