/*
 * Makes the test pictures of a software camera, converts them between frame layouts and holds the
 * side of the camera that a test drives. request and changeFormat leave their wishes in fields
 * under mutex_, where the streaming thread of CCameraFilter picks them up and reports back. flush,
 * endStream and unplug go through streaming_, which is set only from the filter's start to its
 * stop, so they need a streaming camera.
 */
#include "rig/Camera.h"

#include <cstring>
#include <stdexcept>

#include "rig/CameraFilter.h"
#include "vnbase/media/ColourFormats.h"
#include "vnbase/media/VideoMediaTypes.h"

using namespace std::chrono_literals;

namespace rig {
namespace {

// Bytes 0 to 3 hold the number, lowest byte first; the rest is cut to a byte, so byte 4 of frame 1
// is 31 + 28 = 59. Without i >> 8 the pattern would repeat every 256 bytes.
void paintPattern(uint32_t number, std::span<BYTE> frame) {
    for (size_t i = 0; i < frame.size(); ++i) {
        frame[i] = static_cast<BYTE>(i < 4 ? number >> (8 * i) : number * 31 + i * 7 + (i >> 8));
    }
}

struct sRows {
    size_t count = 0;
    size_t length = 0;  // of a packed row
    size_t stride = 0;
    size_t first = 0;    // where the top row begins
    ptrdiff_t step = 0;  // from one row down to the next
};

sRows rowsOf(const AM_MEDIA_TYPE& type) {
    const BITMAPINFOHEADER* header = vnbase::getBitmapInfoHeader(type);
    if (!header) {
        throw std::runtime_error("the rig can't lay out that type");
    }
    // VIDEOINFOHEADER and VIDEOINFOHEADER2 both begin with the source and the target rectangle, so
    // index 1 is the target in either.
    const RECT& target = reinterpret_cast<const RECT*>(type.pbFormat)[1];
    const size_t pixel = header->biBitCount / 8;
    const size_t height = std::labs(header->biHeight);
    const bool whole = IsRectEmpty(&target);
    sRows rows;
    rows.stride = std::labs(header->biWidth) * pixel;
    rows.count = whole ? height : target.bottom - target.top;
    rows.length = (whole ? std::labs(header->biWidth) : target.right - target.left) * pixel;
    const size_t top = whole ? 0 : target.top;
    const size_t left = whole ? 0 : target.left * pixel;
    const bool topDown = header->biHeight < 0;
    // A bottom-up frame stores its top row last: 64 x 48 at 24 bits gives stride 192, first 47 *
    // 192 = 9024 and step -192.
    rows.first = (topDown ? top : height - 1 - top) * rows.stride + left;
    rows.step = topDown ? static_cast<ptrdiff_t>(rows.stride) : -static_cast<ptrdiff_t>(rows.stride);
    return rows;
}

// Calls `copy` with the place of each row in the frame and in the packed bottom-up picture.
template <class Copy>
void forEachRow(const AM_MEDIA_TYPE& type, Copy copy) {
    const sRows rows = rowsOf(type);
    for (size_t y = 0; y < rows.count; ++y) {
        // The product with a negative step wraps as unsigned and the sum wraps back: row 1 of that
        // frame is at 9024 - 192 = 8832.
        copy(rows.first + y * rows.step, (rows.count - 1 - y) * rows.length, rows.length);
    }
}

}  // namespace

std::vector<BYTE> pictureOf(std::span<const BYTE> frame, const AM_MEDIA_TYPE& type) {
    std::vector<BYTE> picture(pictureSize(type));
    forEachRow(type, [&](size_t at, size_t to, size_t length) {
        // A row that a short frame doesn't hold in full stays zero.
        if (at + length <= frame.size()) {
            std::memcpy(&picture[to], &frame[at], length);
        }
    });
    return picture;
}

void layOut(std::span<const BYTE> picture, std::span<BYTE> frame, const AM_MEDIA_TYPE& type) {
    forEachRow(type, [&](size_t at, size_t from, size_t length) {
        if (at + length <= frame.size() && from + length <= picture.size()) {
            std::memcpy(&frame[at], &picture[from], length);
        }
    });
}

size_t pictureSize(const AM_MEDIA_TYPE& type) {
    const sRows rows = rowsOf(type);
    return rows.count * rows.length;
}

// Compares the visible rows and ignores stride, direction and offset: an 80 pixel wide top-down
// type with a 64 x 48 target matches a plain 64 x 48 one. The headers are tested first because
// rowsOf throws without one.
bool isLayoutOf(const AM_MEDIA_TYPE& type, const AM_MEDIA_TYPE& picture) {
    if (type.majortype != picture.majortype || type.subtype != picture.subtype ||
        !vnbase::getBitmapInfoHeader(type) || !vnbase::getBitmapInfoHeader(picture)) {
        return false;
    }
    const sRows mine = rowsOf(type);
    const sRows theirs = rowsOf(picture);
    return mine.count == theirs.count && mine.length == theirs.length &&
           vnbase::getBitmapInfoHeader(type)->biBitCount == vnbase::getBitmapInfoHeader(picture)->biBitCount;
}

CMediaType videoType(const GUID& subtype, int width, int height, REFERENCE_TIME frameDuration) {
    CMediaType type;
    if (FAILED(vnbase::makeVideoMediaType(type, subtype, width, height, frameDuration, false))) {
        throw std::runtime_error("the rig can't describe that video type");
    }
    return type;
}

CMediaType compressedVideoType(DWORD fourcc, int width, int height) {
    CMediaType type;
    type.majortype = MEDIATYPE_Video;
    type.subtype = vnbase::guid("{00000000-0000-0010-8000-00AA00389B71}");
    type.subtype.Data1 = fourcc;
    type.formattype = FORMAT_VideoInfo;
    type.lSampleSize = static_cast<ULONG>(width * height * 2);
    auto* info = reinterpret_cast<VIDEOINFOHEADER*>(type.AllocFormatBuffer(sizeof(VIDEOINFOHEADER)));
    if (!info) {
        throw std::bad_alloc();
    }
    info->AvgTimePerFrame = kFrameDuration;
    info->bmiHeader = {sizeof(BITMAPINFOHEADER), width, height, 1, 16, fourcc, type.lSampleSize, 0, 0, 0, 0};
    return type;
}

std::vector<BYTE> frameBytes(uint32_t number, size_t size) {
    std::vector<BYTE> frame(size);
    paintPattern(number, frame);
    return frame;
}

CCamera::CCamera(const std::wstring& name) : paint(paintPattern) {
    if (name != kUnlisted) {
        listing_.emplace(CLSID_VideoInputDeviceCategory, name, [this](IUnknown*) {
            return SUCCEEDED(faults.check("IClassFactory::CreateInstance")) ? createFilter().detach()
                                                                            : nullptr;
        });
    }
    for (const GUID& subtype :
         {MEDIASUBTYPE_RGB24, MEDIASUBTYPE_RGB32, MEDIASUBTYPE_RGB8, vnbase::kSubtypeY800}) {
        formats.push_back(videoType(subtype, 64, 48));
    }
}

tComPtr<IBaseFilter> CCamera::createFilter() {
    return makeObject<CCameraFilter>(*this, listing_ ? listing_->clsid() : GUID_NULL);
}

// Adds to what is still outstanding, and clears refused_ so that an earlier refusal doesn't count
// against these frames.
void CCamera::request(int frames) {
    const std::scoped_lock lock(mutex_);
    requested_ += frames;
    refused_ = false;
    changed_.notify_all();
}

bool CCamera::capture(int frames, std::chrono::milliseconds patience) {
    request(frames);
    std::unique_lock lock(mutex_);
    // The thread lowers requested_ before it sends, so busy_ is needed to wait for the last
    // frame's answer. A stop or a flush zeroes requested_ and so ends the wait too.
    return changed_.wait_for(lock, patience, [&] { return requested_ == 0 && !busy_; }) && !refused_;
}

HRESULT CCamera::lastResult() const {
    const std::scoped_lock lock(mutex_);
    return lastResult_;
}

uint32_t CCamera::delivered() const {
    const std::scoped_lock lock(mutex_);
    return delivered_;
}

void CCamera::changeFormat(const CMediaType& type) {
    const std::scoped_lock lock(mutex_);
    nextFormat_ = type;
}

void CCamera::flush() {
    CBaseOutputPin& pin = streaming_->output();
    // The flush begins first so that downstream lets go of a frame it is blocking; that frame then
    // gets up to 10 s to end. mutex_ is free during both pin calls, because the thread needs it to
    // clear busy_.
    pin.DeliverBeginFlush();
    {
        std::unique_lock lock(mutex_);
        requested_ = 0;
        changed_.wait_for(lock, 10s, [&] { return !busy_; });
    }
    pin.DeliverEndFlush();
}

void CCamera::endStream() {
    streaming_->output().DeliverEndOfStream();
}

void CCamera::unplug() {
    {
        const std::scoped_lock lock(mutex_);
        // Set before the event goes out, so that no new frame begins once the graph hears of the
        // loss.
        unplugged_ = true;
    }
    streaming_->NotifyEvent(EC_DEVICE_LOST, reinterpret_cast<LONG_PTR>(streaming_->GetOwner()), 0);
}

}  // namespace rig
