#pragma once

#include <condition_variable>
#include <optional>
#include <span>
#include <vector>

#include "dsbase/MediaType.h"
#include "rig/Faults.h"
#include "rig/Registration.h"

namespace rig {

inline constexpr REFERENCE_TIME kFrameDuration = 100'000;

CMediaType videoType(const GUID& subtype, int width, int height,
                     REFERENCE_TIME frameDuration = kFrameDuration);

// A compressed format of that FourCC, 16 bits to the pixel at most, which a decoder of the system knows.
CMediaType compressedVideoType(DWORD fourcc, int width, int height);

// The bytes of a frame: its number in the first four, then a pattern that differs from frame to frame.
std::vector<BYTE> frameBytes(uint32_t number, size_t size);

// Pictures in the layouts that renderers propose: lines of |biWidth| pixels without padding, top-down when
// biHeight is negative, and the picture in the target rectangle when that is not empty.
// The picture that a frame of `type` holds, as a packed bottom-up frame.
std::vector<BYTE> pictureOf(std::span<const BYTE> frame, const AM_MEDIA_TYPE& type);
// Writes a packed bottom-up picture into `frame` as `type` lays it out.
void layOut(std::span<const BYTE> picture, std::span<BYTE> frame, const AM_MEDIA_TYPE& type);
// The size of the packed picture that a frame of `type` holds.
size_t pictureSize(const AM_MEDIA_TYPE& type);
// Whether `type` holds the same picture as `picture` in a layout of its own, or in the same.
bool isLayoutOf(const AM_MEDIA_TYPE& type, const AM_MEDIA_TYPE& picture);

class CCameraFilter;

// A software camera that the system's device enumerator lists for the life of this object. It must outlive
// the filters made from it, of which one may stream at a time. It is a live source: frames come only while
// the graph runs, and are numbered from 0 at each start.
class CCamera {
public:
    enum class ePace { OnRequest, RealTime, Unthrottled };

    static constexpr const wchar_t* kUnlisted = L"";

    explicit CCamera(const std::wstring& name = L"Rig Camera");

    // The set-up. Change it before the camera is opened.
    std::vector<CMediaType>
        formats;  // the first is the default; at first RGB24, RGB32, RGB8 and Y800 at 64 x 48
    std::optional<GUID> pinCategory = PIN_CATEGORY_CAPTURE;  // none: the pin has no IKsPropertySet
    bool hasStreamConfig = true;
    bool hasStreamControl = true;
    std::optional<REGPINMEDIUM> inputMedium;  // gives the camera an input pin, for a crossbar
    bool readOnlyBuffers = false;
    bool ownAllocatorOnly = false;  // fills buffers of its own allocator, whatever downstream offers
    bool stampsStopTimes = true;    // false: a frame has only a start time
    bool writesAnyLayout = false;   // accepts other layouts of its formats (QueryAccept) while connected
    std::function<DWORD(uint32_t number)>
        typeSpecificFlags;  // of IMediaSample2, for each frame; none at first
    ePace pace = ePace::OnRequest;
    std::function<void(uint32_t number, std::span<BYTE> frame)> paint;  // at first as frameBytes
    // The actual data length that each frame reports, given the size of a whole frame; at first that size.
    // Only the bytes within that length (and the buffer) are painted. A length that the allocator's sample
    // refuses, below 0 or beyond the buffer, is reported all the same, as a sample of a looser allocator
    // would.
    std::function<LONG(uint32_t number, LONG size)> length;
    std::vector<tCreator> parts;  // aggregated by each filter, which then offers their interfaces
    CFaults faults;

    // Has the running camera take that many frames, and waits until they have passed through the graph or
    // been held back by stream control. False when one was refused, or time ran out.
    bool capture(int frames, std::chrono::milliseconds patience = std::chrono::seconds(10));
    // The same without waiting.
    void request(int frames);
    // What downstream answered to the last frame.
    HRESULT lastResult() const;
    // The number of frames that downstream has taken since the start.
    uint32_t delivered() const;

    // These act on the filter that is streaming.
    void changeFormat(const CMediaType& type);  // carried on the next frame, without asking downstream
    void flush();
    void endStream();
    void unplug();

    // A filter made without the device enumerator.
    tComPtr<IBaseFilter> createFilter();

private:
    friend CCameraFilter;

    mutable std::mutex mutex_;
    std::condition_variable changed_;
    CCameraFilter* streaming_ = nullptr;
    int requested_ = 0;
    bool busy_ = false;
    bool unplugged_ = false;
    bool refused_ = false;
    uint32_t delivered_ = 0;
    HRESULT lastResult_ = S_OK;
    std::optional<CMediaType> nextFormat_;

    std::optional<CListedFilter> listing_;
};

}  // namespace rig
