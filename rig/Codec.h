#pragma once

#include "rig/Faults.h"
#include "rig/Registration.h"
#include "vnbase/api/Guid.h"

namespace rig {

// Offered by the filters of a CCodec. Their one setting is a byte, at first 0, that they XOR every byte of a
// frame with. It is saved as that one byte.
struct ICodecSettings : IUnknown {
    virtual BYTE getMask() = 0;
    virtual void setMask(BYTE mask) = 0;
};

// A DirectShow codec that is listed among the system's video compressors for the life of this object. It must
// outlive the filters made from it.
class CCodec {
public:
    enum class eListing { Filter, Dmo };
    enum class ePersistence { Stream, StreamInit, None };

    // The property page plays the user: it sets this mask and closes the dialog.
    static constexpr BYTE kMaskFromPage = 0x5A;

    explicit CCodec(const std::wstring& name = L"Rig Codec", eListing listing = eListing::Filter);

    ePersistence persistence = ePersistence::Stream;
    bool hasPropertyPage = true;
    CFaults faults;

private:
    const CListedFilter listing_;
    const CServedClass page_;
};

}  // namespace rig

VN_DECLARE_IID(rig::ICodecSettings, "{6D5A7C01-3C41-4E7B-8F20-9B1E7C44A2D1}")
