/*
 * Implements a video codec that XORs each frame with a one-byte mask, and the property page that
 * changes the mask. The two meet only through ICodecSettings: the filter names the page's class in
 * GetPages, the host creates the page and passes it the filter, and Activate sets the mask that
 * later frames use. Saving and loading carry the same byte. Which optional interfaces a filter
 * shows is read from its CCodec at each query.
 */
#include "rig/Codec.h"

#include <ocidl.h>
#include <prsht.h>

#include <algorithm>

#include "dsbase/TransformFilter.h"
#include "vnbase/media/VideoMediaTypes.h"
#include "win32/Guarded.h"
#include "win32/Strings.h"

namespace rig {
namespace {

// Derives the page's class id from the filter's, so that the registration and GetPages agree
// without sharing a value. A Data2 of 0x0012 becomes 0x0013, and 0xFFFF wraps to 0.
CLSID pageClassOf(CLSID filterClass) {
    ++filterClass.Data2;
    return filterClass;
}

class CCodecFilter final : public CDelegating<CImplements<CTransformFilter, ICodecSettings>, IPersistStream,
                                              IPersistStreamInit, ISpecifyPropertyPages> {
public:
    CCodecFilter(CCodec& codec, const CLSID& clsid) : CDelegating(nullptr, clsid), codec_(codec) {}

    HRESULT NonDelegatingQueryInterface(REFIID iid, void** out) override {
        // The optional interfaces depend on the codec's settings at the moment of the query, so
        // set those before a client asks. With ePersistence::None neither of the two stream
        // interfaces is handed out here.
        if (iid == IID_IPersistStream && codec_.persistence == CCodec::ePersistence::Stream) {
            return GetInterface<IPersistStream>(this, out);
        }
        if (iid == IID_IPersistStreamInit && codec_.persistence == CCodec::ePersistence::StreamInit) {
            return GetInterface<IPersistStreamInit>(this, out);
        }
        if (iid == IID_ISpecifyPropertyPages && codec_.hasPropertyPage) {
            return GetInterface<ISpecifyPropertyPages>(this, out);
        }
        return CDelegating::NonDelegatingQueryInterface(iid, out);
    }

    BYTE getMask() override { return mask_; }
    void setMask(BYTE mask) override { mask_ = mask; }

    HRESULT CheckInputType(const CMediaType* in) override {
        return vnbase::hasVideoInfoFormat(*in) ? S_OK : VFW_E_TYPE_NOT_ACCEPTED;
    }
    // The XOR changes neither size nor layout, so the output type must equal the input type.
    HRESULT CheckTransform(const CMediaType* in, const CMediaType* out) override {
        return *in == *out ? S_OK : VFW_E_TYPE_NOT_ACCEPTED;
    }
    // The input's current type is the one offer, matching CheckTransform. For later positions it
    // is copied as well, but the result tells the caller to stop.
    HRESULT GetMediaType(int position, CMediaType* out) override {
        *out = *input().CurrentMediaType();
        return position == 0 ? S_OK : VFW_S_NO_MORE_ITEMS;
    }
    HRESULT DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES* request) override {
        // Keeps a larger count that downstream asked for and raises 0 to 1. The size is replaced
        // by that of one input sample.
        request->cBuffers = std::max(request->cBuffers, 1L);
        request->cbBuffer = input().CurrentMediaType()->lSampleSize;
        ALLOCATOR_PROPERTIES granted;
        return allocator->SetProperties(request, &granted);
    }
    HRESULT Transform(IMediaSample* in, IMediaSample* out) override {
        BYTE* from = nullptr;
        BYTE* to = nullptr;
        in->GetPointer(&from);
        out->GetPointer(&to);
        // The smaller of the two lengths keeps the copy inside both buffers: 1000 bytes into a
        // buffer of 800 yield 800.
        const LONG length = std::min(in->GetActualDataLength(), out->GetSize());
        // The mask is read once per frame, so a change during the loop takes effect from the next
        // frame. The same mask applied twice restores the data: 0x0F with 0x5A gives 0x55, and
        // 0x55 with 0x5A gives 0x0F.
        std::transform(from, from + length, to, [mask = getMask()](BYTE byte) { return byte ^ mask; });
        return out->SetActualDataLength(length);
    }

    // IPersist arrives through the filter and both stream interfaces, and this one override serves
    // them all.
    HRESULT GetClassID(CLSID* clsid) override { return CBaseFilter::GetClassID(clsid); }
    // For this method S_OK means changed, so a host that asks is told to save.
    HRESULT IsDirty() override { return S_OK; }
    HRESULT InitNew() override { return S_OK; }
    HRESULT GetSizeMax(ULARGE_INTEGER* size) override { return storeResult(&size->QuadPart, sizeof(BYTE)); }
    HRESULT Load(IStream* stream) override {
        // The fault name is the same when the client came through IPersistStreamInit.
        return codec_.faults.run("IPersistStream::Load", [&] {
            BYTE mask = 0;
            // A stream may report success for a short read, so the count is checked too. The
            // current mask is replaced only after a full read.
            if (ULONG read = 0; FAILED(stream->Read(&mask, sizeof mask, &read)) || read != sizeof mask) {
                return E_FAIL;
            }
            setMask(mask);
            return S_OK;
        });
    }
    HRESULT Save(IStream* stream, BOOL) override {
        return codec_.faults.run("IPersistStream::Save", [&] {
            const BYTE mask = getMask();
            return stream->Write(&mask, sizeof mask, nullptr);
        });
    }

    HRESULT GetPages(CAUUID* pages) override {
        return codec_.faults.run("ISpecifyPropertyPages::GetPages", [&] {
            CLSID own;
            GetClassID(&own);
            *pages = {0, nullptr};
            // The list is already empty here, so a failed allocation leaves the caller nothing to
            // free. On success the caller owns the array and frees it with CoTaskMemFree.
            auto page = allocateTaskMem<GUID>();
            if (!page) {
                return E_OUTOFMEMORY;
            }
            *pages = {1, page.detach()};
            return storeResult(pages->pElems, pageClassOf(own));
        });
    }

private:
    CCodec& codec_;
    // Atomic because the property page can set it while a streaming thread transforms a frame.
    std::atomic<BYTE> mask_ = 0;
};

class CCodecPage final : public CImplements<CUnknown, IPropertyPage> {
public:
    HRESULT SetObjects(ULONG count, IUnknown** objects) override {
        // A count of 0 is the host's request to let go of the objects, and clears the pointer with
        // success. Otherwise the first object must offer ICodecSettings.
        settings_ = queryInterface<ICodecSettings>(count > 0 ? objects[0] : nullptr);
        return count == 0 || settings_ ? S_OK : E_NOINTERFACE;
    }
    HRESULT GetPageInfo(PROPPAGEINFO* info) override {
        *info = {sizeof *info, win32_utils::wstringToCoTaskMem(L"Mask"), {200, 100}, nullptr, nullptr, 0};
        return S_OK;
    }
    HRESULT Activate(HWND parent, LPCRECT, BOOL) override {
        if (settings_) {
            settings_->setMask(CCodec::kMaskFromPage);
        }
        // Posted, not sent, so that the dialog handles its OK button after Activate has returned.
        // The mask is set by then, which leaves Apply nothing to do.
        PostMessageW(GetAncestor(parent, GA_ROOT), PSM_PRESSBUTTON, PSBTN_OK, 0);
        return S_OK;
    }

    HRESULT SetPageSite(IPropertyPageSite*) override { return S_OK; }
    HRESULT Deactivate() override { return S_OK; }
    HRESULT Show(UINT) override { return S_OK; }
    HRESULT Move(LPCRECT) override { return S_OK; }
    HRESULT IsPageDirty() override { return S_FALSE; }
    HRESULT Apply() override { return S_OK; }
    HRESULT Help(LPCOLESTR) override { return E_NOTIMPL; }
    HRESULT TranslateAccelerator(MSG*) override { return E_NOTIMPL; }

private:
    tComPtr<ICodecSettings> settings_;
};

}  // namespace

// The codec that is listed as a DMO is a filter all the same, with the mark of a DMO in its display name.
CCodec::CCodec(const std::wstring& name, eListing listing)
    : listing_(
          CLSID_VideoCompressorCategory, name,
          [this](IUnknown*) { return asUnknown(new CCodecFilter(*this, listing_.clsid())); }, nullptr,
          listing == eListing::Dmo ? L"@device:dmo:" : L""),
      page_(pageClassOf(listing_.clsid()), [](IUnknown*) { return asUnknown(new CCodecPage); }) {}

}  // namespace rig
