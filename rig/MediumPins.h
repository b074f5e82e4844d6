#pragma once

#include "dsbase/BaseInputPin.h"
#include "dsbase/BaseOutputPin.h"
#include "rig/Faults.h"
#include "win32/MissingDeclarations.h"

namespace rig {

// A pin that stands for a wire inside the hardware: it has a medium and carries no samples.
template <class Pin>
class CMediumPin : public CImplements<Pin, IKsPin> {
public:
    CMediumPin(CBaseFilter& filter, std::wstring_view name, const REGPINMEDIUM& medium, CFaults& faults)
        : CImplements<Pin, IKsPin>(filter, name), medium_(medium), faults_(faults) {}

    // A medium of GUID_NULL gives an empty list.
    HRESULT KsQueryMediums(KSMULTIPLE_ITEM** mediums) override {
        return faults_.run("IKsPin::KsQueryMediums", [&] {
            constexpr ULONG kSize = sizeof(KSMULTIPLE_ITEM) + sizeof(REGPINMEDIUM);
            auto block = allocateTaskMem<KSMULTIPLE_ITEM>(kSize / sizeof(KSMULTIPLE_ITEM));
            if (!block) {
                return E_OUTOFMEMORY;
            }
            *block.get() = {kSize, medium_.clsMedium != GUID_NULL ? 1UL : 0UL};
            std::memcpy(block.get() + 1, &medium_, sizeof medium_);
            *mediums = block.detach();
            return S_OK;
        });
    }

    HRESULT CheckMediaType(const CMediaType* type) override {
        return type->majortype == MEDIATYPE_AnalogVideo ? S_OK : VFW_E_TYPE_NOT_ACCEPTED;
    }

    HRESULT GetMediaType(int position, CMediaType* type) override {
        type->majortype = MEDIATYPE_AnalogVideo;
        type->formattype = FORMAT_None;
        return position == 0 ? S_OK : VFW_S_NO_MORE_ITEMS;
    }

private:
    const REGPINMEDIUM medium_;
    CFaults& faults_;
};

class CMediumInputPin final : public CMediumPin<CBaseInputPin> {
public:
    using CMediumPin::CMediumPin;

private:
    HRESULT processSample(IMediaSample*) override { return E_UNEXPECTED; }
};

class CMediumOutputPin final : public CMediumPin<CBaseOutputPin> {
public:
    using CMediumPin::CMediumPin;

private:
    HRESULT DecideAllocator() override { return S_OK; }
    HRESULT DecideBufferSize(IMemAllocator*, ALLOCATOR_PROPERTIES*) override { return E_UNEXPECTED; }
    HRESULT Active() override { return S_OK; }
};

}  // namespace rig
