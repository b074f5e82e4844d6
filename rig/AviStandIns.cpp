/*
 * Serves the AVI multiplexer and the file writer as a pair of filters that work together. The
 * multiplexer relabels a video type as an AVI stream but leaves the format block in it, and hands
 * the samples on untouched. The writer's pin reads the video header back out of that type, creates
 * the file when the filter starts, writes each accepted sample as one frame, and releases the file
 * when it stops. The script object decides which calls fail and whether the newer file interface
 * is offered.
 */
#include "rig/AviStandIns.h"

#include <vfw.h>

#include <optional>

#include "dsbase/TransformFilter.h"
#include "vnbase/api/Guid.h"
#include "vnbase/media/VideoMediaTypes.h"
#include "win32/Guarded.h"
#include "win32/Strings.h"

namespace rig {
namespace {

// The system's AVI file handler. Naming it frees the file from having a known extension.
constexpr CLSID kAviFileHandler = vnbase::guid("{00020000-0000-0000-C000-000000000046}");

// Null for any other format. Both filters refuse such types when connecting, which is why later
// code uses the result without a test.
const VIDEOINFOHEADER* videoInfoOf(const CMediaType& type) {
    const auto* info = reinterpret_cast<const VIDEOINFOHEADER*>(type.pbFormat);
    return type.formattype == FORMAT_VideoInfo && vnbase::getBitmapInfoHeader(type) ? info : nullptr;
}

// Readers look for a palette at the end of the format, so the room that a type has behind it is left out.
std::span<BYTE> streamFormatOf(const CMediaType& type) {
    const BITMAPINFOHEADER& header = videoInfoOf(type)->bmiHeader;
    const auto format = std::span(type.pbFormat, type.cbFormat).subspan(offsetof(VIDEOINFOHEADER, bmiHeader));
    // With a 40-byte header and 2 colours the palette ends at 40 + 2 * 4 = 48, so a block with
    // room for 256 colours is cut to 48 bytes. Without a colour count the whole block stays,
    // including data that a codec keeps behind its header.
    const size_t paletteEnd = header.biSize + header.biClrUsed * sizeof(RGBQUAD);
    return header.biClrUsed > 0 ? format.first(std::min(paletteEnd, format.size())) : format;
}

// The AVIFile functions write to a file and not to a stream, so the multiplexing is left to the writer: this
// passes on the frames as they are, under a stream type that carries their format.
class CMux final : public CTransformFilter {
public:
    CMux() : CTransformFilter(nullptr, CLSID_AviDest) {}

    HRESULT CheckInputType(const CMediaType* in) override {
        return in->majortype == MEDIATYPE_Video && videoInfoOf(*in) ? S_OK : VFW_E_TYPE_NOT_ACCEPTED;
    }
    HRESULT CheckTransform(const CMediaType* in, const CMediaType* out) override {
        return *out == streamTypeOf(*in) ? S_OK : VFW_E_TYPE_NOT_ACCEPTED;
    }
    HRESULT GetMediaType(int position, CMediaType* out) override {
        *out = streamTypeOf(*input().CurrentMediaType());
        return position == 0 ? S_OK : VFW_S_NO_MORE_ITEMS;
    }
    HRESULT DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES* request) override {
        // The smallest request that can be made. Receive hands on the incoming samples themselves,
        // so no frame is ever put into these buffers.
        request->cBuffers = request->cbBuffer = 1;
        ALLOCATOR_PROPERTIES granted;
        return allocator->SetProperties(request, &granted);
    }
    // Takes the place of the base's receive-and-transform path, so times and key-frame marks
    // travel on with the sample and Transform has nothing to do.
    HRESULT Receive(IMediaSample* sample) override { return output().Deliver(sample); }
    HRESULT Transform(IMediaSample*, IMediaSample*) override { return E_UNEXPECTED; }

private:
    // Takes its argument by value, so the caller's type stays as it was.
    static CMediaType streamTypeOf(CMediaType video) {
        video.majortype = MEDIATYPE_Stream;
        video.subtype = MEDIASUBTYPE_Avi;
        return video;
    }
};

class CWriterPin final : public CBaseInputPin {
public:
    explicit CWriterPin(CBaseFilter& filter) : CBaseInputPin(filter, L"in") {}

    HRESULT CheckMediaType(const CMediaType* type) override {
        return type->majortype == MEDIATYPE_Stream && videoInfoOf(*type) ? S_OK : VFW_E_TYPE_NOT_ACCEPTED;
    }

    // Sets up the timing, then creates the file, its stream and the stream's format in that order,
    // each step only if the one before succeeded. The format has to be set before the first frame
    // is written.
    HRESULT open(const std::wstring& name) {
        const auto type = CurrentMediaType();
        const VIDEOINFOHEADER& video = *videoInfoOf(*type);
        frameDuration_ = video.AvgTimePerFrame > 0 ? video.AvgTimePerFrame : kDefaultFrameDuration;
        // A new run counts from frame 0 again, whatever time its first sample carries.
        firstPlace_.reset();
        nextPlace_ = 0;

        AVISTREAMINFOW info{};
        info.fccType = streamtypeVIDEO;
        info.fccHandler = video.bmiHeader.biCompression;
        // Rate divided by scale is the number of frames per second. Durations count units of 100
        // ns, 10'000'000 to the second, so a duration of 400'000 gives 25.
        info.dwScale = static_cast<DWORD>(frameDuration_);
        info.dwRate = 10'000'000;
        // The height is negative for a top-down picture, while the frame needs its size.
        info.rcFrame = {0, 0, video.bmiHeader.biWidth, std::abs(video.bmiHeader.biHeight)};
        CLSID handler = kAviFileHandler;
        HRESULT hr = AVIFileOpenW(file_.put(), name.c_str(), OF_CREATE | OF_WRITE, &handler);
        if (SUCCEEDED(hr)) {
            hr = AVIFileCreateStreamW(file_.get(), stream_.put(), &info);
        }
        if (SUCCEEDED(hr)) {
            const auto format = streamFormatOf(*type);
            hr = AVIStreamSetFormat(stream_.get(), 0, format.data(), format.size());
        }
        return hr;
    }

    void close() {
        const std::scoped_lock lock(streamLock());
        // The stream belongs to the file, so it is released first.
        stream_.reset();
        file_.reset();
    }

private:
    static constexpr REFERENCE_TIME kDefaultFrameDuration = 400'000;

    HRESULT processSample(IMediaSample* sample) override {
        const LONGLONG place = placeOf(*sample);
        // A sample whose place is already taken, or lies before it, is dropped and still counts as
        // success. A jump from place 3 to 5 is kept and leaves 4 unwritten.
        if (place < nextPlace_) {
            return S_OK;
        }
        nextPlace_ = place + 1;
        BYTE* bytes = nullptr;
        sample->GetPointer(&bytes);
        const HRESULT hr =
            AVIStreamWrite(stream_.get(), static_cast<LONG>(place), 1, bytes, sample->GetActualDataLength(),
                           sample->IsSyncPoint() == S_OK ? AVIIF_KEYFRAME : 0, nullptr, nullptr);
        if (FAILED(hr)) {
            // Stops the stream as well as returning the error.
            abortStream(hr);
        }
        return hr;
    }

    // The media time, which counts frames, serves for a sample that has no other.
    LONGLONG placeOf(IMediaSample& sample) {
        LONGLONG start = 0;
        LONGLONG stop = 0;
        if (SUCCEEDED(sample.GetTime(&start, &stop))) {
            // Rounds to the nearest frame, so small shifts in time don't matter. At 400'000 a
            // frame, a first start of 1'000'000 gives 3 and the next at 1'410'000 gives 4; less
            // the first place, they become 0 and 1.
            start = (start + frameDuration_ / 2) / frameDuration_;
        } else if (FAILED(sample.GetMediaTime(&start, &stop))) {
            // Without either time the sample simply follows the last one.
            return nextPlace_;
        }
        // Fixed by the first sample that has a time. Taking off `nextPlace_` lets that sample
        // continue after any untimed ones: after two of them it lands on place 2.
        firstPlace_ = firstPlace_.value_or(start - nextPlace_);
        return start - *firstPlace_;
    }

    // Declared before the stream and so destroyed after it, the same order as in close().
    tOwned<PAVIFILE, AVIFileRelease> file_;
    tOwned<PAVISTREAM, AVIStreamRelease> stream_;
    REFERENCE_TIME frameDuration_ = 0;
    std::optional<LONGLONG> firstPlace_;
    LONGLONG nextPlace_ = 0;
};

// Leaves the file as it is, or absent.
HRESULT checkCreatable(const wchar_t* name) {
    const HANDLE file = CreateFileW(name, GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS, 0, nullptr);
    // Read at once, before another call can replace it. It matters on success too: OPEN_ALWAYS
    // reports there whether the file existed before.
    const DWORD error = GetLastError();
    if (file == INVALID_HANDLE_VALUE) {
        return HRESULT_FROM_WIN32(error);
    }
    // The file was opened without sharing, so it has to be closed before it can be deleted.
    tHandle(file).reset();
    if (error != ERROR_ALREADY_EXISTS) {
        DeleteFileW(name);
    }
    return S_OK;
}

class CFileWriter final : public CDelegating<CBaseFilter, IFileSinkFilter2> {
public:
    explicit CFileWriter(CAviStandIns& script) : CDelegating(nullptr, CLSID_FileWriter), script_(script) {}

    HRESULT NonDelegatingQueryInterface(REFIID iid, void** out) override {
        // The newer interface derives from the older one, so the same pointer serves both. The
        // script can hide the newer one.
        if (iid == IID_IFileSinkFilter || (iid == IID_IFileSinkFilter2 && script_.hasFileSinkFilter2)) {
            return GetInterface<IFileSinkFilter2>(this, out);
        }
        return CBaseFilter::NonDelegatingQueryInterface(iid, out);
    }

    int GetPinCount() override { return 1; }
    CBasePin* GetPin(int index) override { return index == 0 ? &input_ : nullptr; }

    // A failure here is how the graph manager comes to refuse the filter.
    HRESULT JoinFilterGraph(IFilterGraph* graph, LPCWSTR name) override {
        // A null graph means that the filter leaves, and leaving isn't made to fail.
        const HRESULT hr = graph ? script_.faults.check("IBaseFilter::JoinFilterGraph") : S_OK;
        return FAILED(hr) ? hr : CBaseFilter::JoinFilterGraph(graph, name);
    }

    // An empty name only fails the start.
    HRESULT SetFileName(LPCOLESTR name, const AM_MEDIA_TYPE*) override {
        if (!IsStopped()) {
            return VFW_E_WRONG_STATE;
        }
        const HRESULT hr = *name ? checkCreatable(name) : S_OK;
        // A refused name leaves the earlier one in force.
        if (SUCCEEDED(hr)) {
            name_ = name;
        }
        return hr;
    }
    HRESULT GetCurFile(LPOLESTR* name, AM_MEDIA_TYPE* type) override {
        return script_.faults.run("IFileSinkFilter::GetCurFile", [&] {
            *name = win32_utils::wstringToCoTaskMem(name_);
            // The type is optional for the caller. The name comes back as null while none is set.
            return type ? CopyMediaType(type, input_.CurrentMediaType().get()) : S_OK;
        });
    }
    HRESULT SetMode(DWORD) override { return E_NOTIMPL; }
    HRESULT GetMode(DWORD* mode) override { return storeResult(mode, AM_FILE_OVERWRITE); }

private:
    // An unconnected writer starts without creating a file, since there is no format to create it
    // with.
    HRESULT onStart() override { return input_.IsConnected() ? input_.open(name_) : S_OK; }
    HRESULT onStop() override {
        input_.close();
        return S_OK;
    }

    CAviStandIns& script_;
    CWriterPin input_{*this};
    std::wstring name_;
};

}  // namespace

CAviStandIns::CAviStandIns()
    : mux_(CLSID_AviDest,
           [this](IUnknown*) {
               // Asked anew for each multiplexer, so a scripted failure gives null in place of a
               // filter. The writer below is always made, and its failure comes later, when it
               // joins a graph.
               return SUCCEEDED(faults.check("IClassFactory::CreateInstance")) ? asUnknown(new CMux)
                                                                               : nullptr;
           }),
      writer_(CLSID_FileWriter, [this](IUnknown*) { return asUnknown(new CFileWriter(*this)); }) {}

}  // namespace rig
