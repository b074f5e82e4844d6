/*
 * Serves the AVI Compressor's class with a transform filter that drives a Video for Windows
 * compressor. Load reads the FourCC from the property bag and opens the handle, on which
 * everything else depends: without it no input type is accepted. While pins connect, the handle
 * judges the input and supplies the output type and buffer size. Streaming then runs
 * ICCompressBegin, one ICCompress for each sample, and ICCompressEnd. The state and dialog calls
 * pass through the script's faults under their names.
 */
#include "rig/AviCompressor.h"

#include <vfw.h>

#include <algorithm>

#include "dsbase/TransformFilter.h"
#include "vnbase/media/VideoMediaTypes.h"
#include "win32/Owned.h"
#include "win32/Variant.h"

namespace rig {
namespace {

DWORD fourCCOf(const wchar_t* text) {
    std::wstring code(text);
    // Makes the four reads below valid for any length: a shorter code is filled up with zeros, a
    // longer one is cut.
    code.resize(4);
    return MAKEFOURCC(code[0], code[1], code[2], code[3]);
}

// Does no check of its own. It holds for types whose format block is a VIDEOINFOHEADER, which
// CheckInputType demands and outputTypeFor copies.
BITMAPINFOHEADER& headerOf(CMediaType& type) {
    return reinterpret_cast<VIDEOINFOHEADER*>(type.pbFormat)->bmiHeader;
}

class CAviCompressor final
    : public CDelegating<CTransformFilter, IPersistPropertyBag, IAMVfwCompressDialogs> {
public:
    explicit CAviCompressor(CAviCompressorStandIn& script)
        : CDelegating(nullptr, CLSID_AVICo), faults_(script.faults) {}

    HRESULT NonDelegatingQueryInterface(REFIID iid, void** out) override {
        if (iid == IID_IPersistPropertyBag) {
            return GetInterface<IPersistPropertyBag>(this, out);
        }
        if (iid == IID_IAMVfwCompressDialogs) {
            return GetInterface<IAMVfwCompressDialogs>(this, out);
        }
        return CTransformFilter::NonDelegatingQueryInterface(iid, out);
    }

    // The device enumerator hands over the listing, which names the compressor.
    HRESULT GetClassID(CLSID* clsid) override { return CBaseFilter::GetClassID(clsid); }
    HRESULT InitNew() override { return S_OK; }
    HRESULT Load(IPropertyBag* bag, IErrorLog* log) override {
        CVariant name;
        // Tells the bag that a string is wanted. The variant frees that string on return, after
        // the FourCC has been taken from it.
        name.vt = VT_BSTR;
        if (const HRESULT hr = bag->Read(L"FccHandler", &name, log); FAILED(hr)) {
            return hr;
        }
        compressor_.reset(ICOpen(ICTYPE_VIDEO, fourCCOf(name.bstrVal), ICMODE_COMPRESS));
        return compressor_ ? S_OK : E_FAIL;
    }
    HRESULT Save(IPropertyBag*, BOOL, BOOL) override { return E_NOTIMPL; }

    HRESULT ShowDialog(int dialog, HWND window) override {
        return faults_.run("IAMVfwCompressDialogs::ShowDialog", [&] {
            if (!compressor_) {
                return E_UNEXPECTED;
            }
            // The query below is refused while running as well, since this test comes before the
            // dialog is told apart.
            if (!IsStopped()) {
                return VFW_E_NOT_STOPPED;
            }
            if (dialog == VfwCompressDialog_QueryConfig) {
                return ICQueryConfigure(compressor_.get()) ? S_OK : S_FALSE;
            }
            // An unknown dialog number and a configuration that didn't succeed give the same
            // E_FAIL.
            return dialog == VfwCompressDialog_Config && ICConfigure(compressor_.get(), window) == ICERR_OK
                       ? S_OK
                       : E_FAIL;
        });
    }
    // Without a buffer, answers the size of the state.
    HRESULT GetState(void* state, int* size) override {
        return faults_.run("IAMVfwCompressDialogs::GetState", [&] {
            if (!compressor_ || !size) {
                return E_POINTER;
            }
            // Read as a signed number because Video for Windows errors are negative. With a
            // buffer, the smaller of its room and the answer is reported: room for 100 bytes and
            // an answer of 40 give 40.
            const auto answer = static_cast<int32_t>(ICGetState(compressor_.get(), state, state ? *size : 0));
            if (answer < 0) {
                return E_FAIL;
            }
            *size = state ? std::min(*size, answer) : answer;
            return S_OK;
        });
    }
    HRESULT SetState(void* state, int size) override {
        return faults_.run("IAMVfwCompressDialogs::SetState", [&] {
            // Zero or more counts as success, as in GetState.
            return compressor_ && state &&
                           static_cast<int32_t>(ICSetState(compressor_.get(), state, size)) >= 0
                       ? S_OK
                       : E_FAIL;
        });
    }
    HRESULT SendDriverMessage(int message, LONG first, LONG second) override {
        return compressor_ ? static_cast<HRESULT>(ICSendMessage(compressor_.get(), message, first, second))
                           : E_UNEXPECTED;
    }

    HRESULT CheckInputType(const CMediaType* in) override {
        const BITMAPINFOHEADER* header = vnbase::getBitmapInfoHeader(*in);
        // The order matters: the handle and the header are known to exist before the compressor is
        // asked. The null output means that any output format will do for this question.
        return compressor_ && in->formattype == FORMAT_VideoInfo && header &&
                       ICCompressQuery(compressor_.get(), header, nullptr) == ICERR_OK
                   ? S_OK
                   : VFW_E_TYPE_NOT_ACCEPTED;
    }
    HRESULT CheckTransform(const CMediaType* in, const CMediaType* out) override {
        // Works out the output type afresh and compares the whole of it, so a type that differs
        // from the one GetMediaType offers is refused.
        CMediaType expected;
        return SUCCEEDED(outputTypeFor(*in, expected)) && *out == expected ? S_OK : VFW_E_TYPE_NOT_ACCEPTED;
    }
    HRESULT GetMediaType(int position, CMediaType* out) override {
        if (position > 0) {
            return VFW_S_NO_MORE_ITEMS;
        }
        return outputTypeFor(*input().CurrentMediaType(), *out);
    }
    HRESULT DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES* request) override {
        request->cBuffers = std::max(request->cBuffers, 1L);
        // outputTypeFor put the compressor's largest frame size here, so any compressed frame fits
        // the buffer.
        request->cbBuffer = output().CurrentMediaType()->lSampleSize;
        ALLOCATOR_PROPERTIES granted;
        return allocator->SetProperties(request, &granted);
    }
    HRESULT StartStreaming() override {
        // Copies, because the compressor calls take headers they may write to, and the types of
        // the connection must stay as agreed.
        CMediaType in = *input().CurrentMediaType();
        CMediaType out = *output().CurrentMediaType();
        // Frame numbers start again with each run.
        frame_ = 0;
        return ICCompressBegin(compressor_.get(), &headerOf(in), &headerOf(out)) == ICERR_OK ? S_OK : E_FAIL;
    }
    HRESULT StopStreaming() override {
        ICCompressEnd(compressor_.get());
        return S_OK;
    }
    HRESULT Transform(IMediaSample* in, IMediaSample* out) override {
        CMediaType inType = *input().CurrentMediaType();
        // ICCompress stores the size of the compressed frame in biSizeImage of the output header.
        // A fresh copy for each frame receives it, and the sample's data length is read from there
        // below.
        CMediaType outType = *output().CurrentMediaType();
        BYTE* from = nullptr;
        BYTE* to = nullptr;
        in->GetPointer(&from);
        out->GetPointer(&to);
        DWORD chunk = 0;
        DWORD flags = 0;
        if (ICCompress(compressor_.get(), 0, &headerOf(outType), to, &headerOf(inType), from, &chunk, &flags,
                       frame_++, 0, 0, nullptr, nullptr) != ICERR_OK) {
            return E_FAIL;
        }
        // The compressor reports through `flags` whether it made a key frame. The sample carries
        // that on to whoever writes the index.
        out->SetSyncPoint(flags & AVIIF_KEYFRAME ? TRUE : FALSE);
        return out->SetActualDataLength(static_cast<LONG>(headerOf(outType).biSizeImage));
    }

private:
    // The compressor's own output format, in the input's video-info block.
    HRESULT outputTypeFor(const CMediaType& in, CMediaType& out) {
        if (FAILED(CheckInputType(&in))) {
            return VFW_E_TYPE_NOT_ACCEPTED;
        }
        // Starting from the input keeps its frame duration and rectangles; the compressor then
        // overwrites the bitmap header alone.
        out = in;
        if (ICCompressGetFormat(compressor_.get(), vnbase::getBitmapInfoHeader(in), &headerOf(out)) !=
            ICERR_OK) {
            return E_FAIL;
        }
        const BITMAPINFOHEADER& header = headerOf(out);
        if (header.biCompression != BI_RGB) {
            // Subtypes of FourCCs differ in their first field alone, so any of them can serve as
            // the pattern. For MJPG, Data1 becomes 0x47504A4D. An uncompressed output keeps the
            // input's subtype.
            out.subtype = MEDIASUBTYPE_YUY2;
            out.subtype.Data1 = header.biCompression;  // the FourCC's own subtype
        }
        // Comes last, since the compressor needs its finished output header to tell the largest
        // size.
        out.lSampleSize =
            static_cast<LONG>(ICCompressGetSize(compressor_.get(), vnbase::getBitmapInfoHeader(in), &header));
        return S_OK;
    }

    CFaults& faults_;
    tOwned<HIC, ICClose> compressor_;
    LONG frame_ = 0;
};

}  // namespace

// Makes a new filter for each request, all of them sharing this object's faults.
CAviCompressorStandIn::CAviCompressorStandIn()
    : served_(CLSID_AVICo, [this](IUnknown*) { return asUnknown(new CAviCompressor(*this)); }) {}

}  // namespace rig
