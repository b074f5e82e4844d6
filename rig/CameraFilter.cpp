/*
 * Streams the camera's frames into the graph from a thread that lives from onStart to onStop.
 * stream() waits on the camera's changed_ until the filter runs and a frame is due, asks the pin
 * whether stream control lets it through, and has sendFrame fill and deliver it. The graph's calls
 * to filter and pin mostly pass through the camera's faults, by which a test can make them fail.
 * running_, stopping_ and the camera's counters are shared under the camera's mutex_, which is
 * released while a frame is downstream.
 */
#include "rig/CameraFilter.h"

#include <algorithm>
#include <cstddef>
#include <limits>

#include "rig/StreamControl.h"
#include "vnbase/media/VideoMediaTypes.h"
#include "win32/Guarded.h"

namespace rig {
namespace {

constexpr LONG kBufferCount = 3;

// Wine's graph manager does not look at the results of EnumPins, QueryPinInfo and QueryDirection, and crashes
// when one fails. So these three fail only for other callers.
HRESULT checkUnlessFromGraphManager(CFaults& faults, std::string_view call, const void* caller) {
    // The allocation base of an address inside a loaded module equals that module's handle, so
    // this tells whether the calling code lies in quartz.dll.
    MEMORY_BASIC_INFORMATION code{};
    VirtualQuery(caller, &code, sizeof code);
    return code.AllocationBase == GetModuleHandleW(L"quartz.dll") ? S_OK : faults.check(call);
}

REFERENCE_TIME frameDurationOf(const CMediaType& type) {
    GUID subtype;
    int32_t width;
    int32_t height;
    // The preset of 100,000 units of 100 ns, or 10 ms, stands unless extractVideoInfo writes
    // another.
    REFERENCE_TIME duration = kFrameDuration;
    vnbase::extractVideoInfo(type, subtype, width, height, duration);
    return duration;
}

// A buffer that reports whatever length it is given, as the samples of some allocators do, and otherwise is
// the sample that it wraps.
class CLooseLengthSample final : public CImplements<CUnknown, IMediaSample> {
public:
    CLooseLengthSample(tComPtr<IMediaSample> sample, LONG length)
        : sample_(std::move(sample)), length_(length) {}

    HRESULT GetPointer(BYTE** buffer) override { return sample_->GetPointer(buffer); }
    LONG GetSize() override { return sample_->GetSize(); }
    HRESULT GetTime(REFERENCE_TIME* start, REFERENCE_TIME* stop) override {
        return sample_->GetTime(start, stop);
    }
    HRESULT SetTime(REFERENCE_TIME* start, REFERENCE_TIME* stop) override {
        return sample_->SetTime(start, stop);
    }
    HRESULT IsSyncPoint() override { return sample_->IsSyncPoint(); }
    HRESULT SetSyncPoint(BOOL value) override { return sample_->SetSyncPoint(value); }
    HRESULT IsPreroll() override { return sample_->IsPreroll(); }
    HRESULT SetPreroll(BOOL value) override { return sample_->SetPreroll(value); }
    LONG GetActualDataLength() override { return length_; }
    // Takes a length below 0 or beyond GetSize as well. sample_ isn't told, so its own actual
    // length stays as it was.
    HRESULT SetActualDataLength(LONG length) override {
        length_ = length;
        return S_OK;
    }
    HRESULT GetMediaType(AM_MEDIA_TYPE** type) override { return sample_->GetMediaType(type); }
    HRESULT SetMediaType(AM_MEDIA_TYPE* type) override { return sample_->SetMediaType(type); }
    HRESULT IsDiscontinuity() override { return sample_->IsDiscontinuity(); }
    HRESULT SetDiscontinuity(BOOL value) override { return sample_->SetDiscontinuity(value); }
    HRESULT GetMediaTime(LONGLONG* start, LONGLONG* stop) override {
        return sample_->GetMediaTime(start, stop);
    }
    HRESULT SetMediaTime(LONGLONG* start, LONGLONG* stop) override {
        return sample_->SetMediaTime(start, stop);
    }

private:
    // This reference keeps the buffer from going back to its allocator until the wrapper is
    // released.
    const tComPtr<IMediaSample> sample_;
    LONG length_;
};

}  // namespace

// The camera's output pin: CBaseOutputPin does the connecting and delivering, while the overrides
// bring in the camera's set-up and its faults. The set-up is read at each call rather than copied,
// except for the format chosen through SetFormat, which belongs to this pin.
class CCapturePin final
    : public CDelegating<CBaseOutputPin, IKsPropertySet, IAMStreamConfig, IAMStreamControl> {
public:
    CCapturePin(CBaseFilter& filter, CCamera& camera)
        : CDelegating(filter, L"Capture"), camera_(camera), faults_(camera.faults) {}

    // The class implements all three interfaces whatever the set-up says; one that is switched off
    // is hidden by leaving its IID to the base class. Get relies on this, since it dereferences
    // pinCategory without a test.
    HRESULT NonDelegatingQueryInterface(REFIID iid, void** out) override {
        if (iid == IID_IKsPropertySet && camera_.pinCategory) {
            return GetInterface<IKsPropertySet>(this, out);
        }
        if (iid == IID_IAMStreamConfig && camera_.hasStreamConfig) {
            return GetInterface<IAMStreamConfig>(this, out);
        }
        if (iid == IID_IAMStreamControl && camera_.hasStreamControl) {
            return GetInterface<IAMStreamControl>(this, out);
        }
        return CBaseOutputPin::NonDelegatingQueryInterface(iid, out);
    }

    // Whether stream control lets the frame of that time through.
    bool isFlowingAt(REFERENCE_TIME time) { return control_.passes(time); }

    // Once a format is set, it is the only one.
    HRESULT CheckMediaType(const CMediaType* type) override {
        // The exception to that rule: a connected pin also takes the current picture in another
        // layout, even after SetFormat. IsConnected is tested first, because the comparison needs
        // a current type.
        const bool another =
            camera_.writesAnyLayout && IsConnected() && isLayoutOf(*type, *CurrentMediaType());
        return (chosen_ ? *type == *chosen_ : isOffered(*type)) || another ? S_OK : VFW_E_TYPE_NOT_ACCEPTED;
    }

    HRESULT GetMediaType(int position, CMediaType* type) override {
        // A chosen format makes a list of one, so position 1 already ends it; otherwise the four
        // default formats end at position 4.
        const auto offered = chosen_ ? std::span(&*chosen_, 1) : std::span(camera_.formats);
        if (std::cmp_greater_equal(position, offered.size())) {
            return VFW_S_NO_MORE_ITEMS;
        }
        *type = offered[position];
        return S_OK;
    }

    // The buffers fit every format, so that the format can change in mid-stream.
    HRESULT DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES* request) override {
        // Downstream's wishes are only ever raised: a request for 2 buffers of 10,000 bytes
        // becomes 3 of 12,288 when the largest format needs 12,288.
        request->cBuffers = std::max(request->cBuffers, kBufferCount);
        for (const CMediaType& format : camera_.formats) {
            request->cbBuffer = std::max<LONG>(request->cbBuffer, format.lSampleSize);
        }
        ALLOCATOR_PROPERTIES granted;
        return allocator->SetProperties(request, &granted);
    }

    HRESULT DecideAllocator() override {
        // This way the receiver's allocator is never asked for. Each step runs only if the one
        // before succeeded, and the first failure is what the caller gets.
        if (camera_.ownAllocatorOnly) {
            tComPtr<IMemAllocator> own;
            ALLOCATOR_PROPERTIES request = receiverRequirements();
            HRESULT hr = createInstance(CLSID_MemoryAllocator, own);
            hr = SUCCEEDED(hr) ? DecideBufferSize(own.get(), &request) : hr;
            return SUCCEEDED(hr) ? useAllocator(own.get(), camera_.readOnlyBuffers) : hr;
        }
        const HRESULT hr = CBaseOutputPin::DecideAllocator();
        // The base class has settled on an allocator by now; it is put to use once more only to
        // pass on the read-only flag.
        return SUCCEEDED(hr) && camera_.readOnlyBuffers ? useAllocator(PeekAllocator().get(), true) : hr;
    }

    HRESULT Connect(IPin* receiver, const AM_MEDIA_TYPE* type) override {
        return faults_.run("IPin::Connect", [&] { return CBaseOutputPin::Connect(receiver, type); });
    }
    HRESULT Disconnect() override {
        return faults_.run("IPin::Disconnect", [&] { return CBaseOutputPin::Disconnect(); });
    }
    // The result is cleared before the faults are consulted, so a call that is made to fail still
    // leaves null behind.
    HRESULT ConnectedTo(IPin** peer) override {
        *peer = nullptr;
        return faults_.run("IPin::ConnectedTo", [&] { return CBaseOutputPin::ConnectedTo(peer); });
    }
    HRESULT ConnectionMediaType(AM_MEDIA_TYPE* type) override {
        return faults_.run("IPin::ConnectionMediaType",
                           [&] { return CBaseOutputPin::ConnectionMediaType(type); });
    }
    HRESULT QueryPinInfo(PIN_INFO* info) override {
        // The return address has to be taken in the method itself. Inside a lambda for faults_.run
        // it would point into this module and no longer show who called the pin. QueryDirection
        // and EnumPins do the same for that reason.
        const HRESULT hr =
            checkUnlessFromGraphManager(faults_, "IPin::QueryPinInfo", __builtin_return_address(0));
        return FAILED(hr) ? hr : CBaseOutputPin::QueryPinInfo(info);
    }
    HRESULT QueryDirection(PIN_DIRECTION* direction) override {
        const HRESULT hr =
            checkUnlessFromGraphManager(faults_, "IPin::QueryDirection", __builtin_return_address(0));
        return FAILED(hr) ? hr : CBaseOutputPin::QueryDirection(direction);
    }
    HRESULT QueryId(LPWSTR* id) override {
        return faults_.run("IPin::QueryId", [&] { return CBaseOutputPin::QueryId(id); });
    }
    HRESULT QueryAccept(const AM_MEDIA_TYPE* type) override {
        return faults_.run("IPin::QueryAccept", [&] { return CBaseOutputPin::QueryAccept(type); });
    }
    HRESULT EnumMediaTypes(IEnumMediaTypes** types) override {
        return faults_.run("IPin::EnumMediaTypes", [&] { return CBaseOutputPin::EnumMediaTypes(types); });
    }
    // Quality messages don't alter the pace; the answer is just what the faults hold for this
    // call.
    HRESULT Notify(IBaseFilter*, Quality) override { return faults_.check("IQualityControl::Notify"); }

    HRESULT Set(REFGUID, DWORD, void*, DWORD, void*, DWORD) override { return E_NOTIMPL; }
    HRESULT Get(REFGUID set, DWORD property, void*, DWORD, void* data, DWORD size, DWORD* returned) override {
        // Other properties and short buffers are turned away before the faults are consulted, so a
        // fault set for this call strikes only real questions about the category.
        if (set != AMPROPSETID_Pin || property != AMPROPERTY_PIN_CATEGORY || size < sizeof(GUID)) {
            return E_PROP_ID_UNSUPPORTED;
        }
        return faults_.run("IKsPropertySet::Get", [&] {
            storeResult(returned, sizeof(GUID));
            return storeResult(static_cast<GUID*>(data), *camera_.pinCategory);
        });
    }
    HRESULT QuerySupported(REFGUID, DWORD, DWORD*) override { return E_NOTIMPL; }

    // Null goes back to the default.
    HRESULT SetFormat(AM_MEDIA_TYPE* type) override {
        return faults_.run("IAMStreamConfig::SetFormat", [&] {
            if (type && !isOffered(*type)) {
                return VFW_E_INVALIDMEDIATYPE;
            }
            // Only the choice is recorded. A connection that already exists keeps its type, and
            // GetFormat goes on reporting that one until the pin is disconnected.
            chosen_ = type ? std::optional<CMediaType>(*type) : std::nullopt;
            return S_OK;
        });
    }
    HRESULT GetFormat(AM_MEDIA_TYPE** type) override {
        return faults_.run("IAMStreamConfig::GetFormat", [&] {
            // The connected type goes before the chosen one, and that before the default. front()
            // is evaluated even when a format is chosen, so formats must not be empty. The caller
            // gets an allocated copy, which it has to free.
            const CMediaType format =
                IsConnected() ? *CurrentMediaType() : chosen_.value_or(camera_.formats.front());
            return storeResult(type, CreateMediaType(&format));
        });
    }
    HRESULT GetNumberOfCapabilities(int* count, int* size) override {
        return faults_.run("IAMStreamConfig::GetNumberOfCapabilities", [&] {
            *size = sizeof(VIDEO_STREAM_CONFIG_CAPS);
            return storeResult(count, static_cast<int>(camera_.formats.size()));
        });
    }
    HRESULT GetStreamCaps(int index, AM_MEDIA_TYPE** type, BYTE* caps) override {
        return faults_.run("IAMStreamConfig::GetStreamCaps", [&] {
            // The index runs over all formats, even when one is chosen. at() throws outside the
            // list, for a negative index too, since that turns into a huge size_t.
            const CMediaType& format = camera_.formats.at(index);
            VIDEO_STREAM_CONFIG_CAPS limits{};
            limits.guid = format.formattype;
            std::tie(limits.InputSize.cx, limits.InputSize.cy) = vnbase::getImageSize(format);
            // The caller's buffer must have the size that GetNumberOfCapabilities reports. Apart
            // from guid and InputSize the structure is left zero.
            std::memcpy(caps, &limits, sizeof limits);
            return storeResult(type, CreateMediaType(&format));
        });
    }

    HRESULT StartAt(const REFERENCE_TIME* start, DWORD cookie) override {
        return faults_.run("IAMStreamControl::StartAt", [&] {
            control_.startAt(start, cookie, filter().IsStopped());
            return S_OK;
        });
    }
    HRESULT StopAt(const REFERENCE_TIME* stop, BOOL sendExtra, DWORD cookie) override {
        return faults_.run("IAMStreamControl::StopAt", [&] {
            control_.stopAt(stop, sendExtra, cookie, filter().IsStopped());
            return S_OK;
        });
    }
    HRESULT GetInfo(AM_STREAM_INFO* info) override {
        return faults_.run("IAMStreamControl::GetInfo", [&] { return storeResult(info, control_.info()); });
    }

private:
    // Goes by equality of the types and not by isLayoutOf, so another layout of an offered format
    // doesn't count as offered.
    bool isOffered(const CMediaType& type) const { return std::ranges::count(camera_.formats, type) > 0; }

    CCamera& camera_;
    CFaults& faults_;
    std::optional<CMediaType> chosen_;
    CStreamControl control_;
};

CCameraFilter::CCameraFilter(CCamera& camera, const CLSID& clsid)
    : CBaseFilter(nullptr, clsid), camera_(camera), output_(std::make_unique<CCapturePin>(*this, camera)) {
    if (camera.inputMedium) {
        input_.emplace(*this, L"Analog Video In", *camera.inputMedium, camera.faults);
    }
    for (const tCreator& createPart : camera.parts) {
        // The part is created with this filter's owner as its outer unknown, and parts_ takes over
        // the reference that createPart returns.
        parts_.push_back(adopt(createPart(GetOwner())));
    }
}

CCameraFilter::~CCameraFilter() {
    // Stopping here, while the members still exist, lets onStop join the thread; a std::thread
    // that is destroyed while joinable terminates the program. The qualified call goes past the
    // fault check of Stop.
    CBaseFilter::Stop();
}

CBaseOutputPin& CCameraFilter::output() {
    return *output_;
}

// The input comes first, so that a search by direction has something to pass over.
CBasePin* CCameraFilter::GetPin(int index) {
    if (input_ && index == 0) {
        return &*input_;
    }
    // The output has the last index, which is 1 behind an input and 0 without one. An index beyond
    // it gives null, which ends an enumeration.
    return index == GetPinCount() - 1 ? output_.get() : nullptr;
}

HRESULT CCameraFilter::NonDelegatingQueryInterface(REFIID iid, void** out) {
    HRESULT hr = CBaseFilter::NonDelegatingQueryInterface(iid, out);
    // The filter's own interfaces win, then those of the earliest part. A failure other than
    // E_NOINTERFACE ends the search and is returned as it is.
    for (auto part = parts_.begin(); hr == E_NOINTERFACE && part != parts_.end(); ++part) {
        hr = (*part)->QueryInterface(iid, out);
    }
    return hr;
}

HRESULT CCameraFilter::GetClassID(CLSID* clsid) {
    return camera_.faults.run("IBaseFilter::GetClassID", [&] { return CBaseFilter::GetClassID(clsid); });
}

// A driver that reports a failure here has let go of its thread all the same.
HRESULT CCameraFilter::Stop() {
    CBaseFilter::Stop();
    return camera_.faults.check("IBaseFilter::Stop");
}

HRESULT CCameraFilter::Pause() {
    // Cleared before the base class is called, so that no new frame begins during the change, not
    // even when the pause is made to fail. A frame already on its way may still arrive.
    setRunning(false);
    return camera_.faults.run("IBaseFilter::Pause", [&] { return CBaseFilter::Pause(); });
}

HRESULT CCameraFilter::Run(REFERENCE_TIME start) {
    const HRESULT hr = camera_.faults.run("IBaseFilter::Run", [&] { return CBaseFilter::Run(start); });
    // The other way round from Pause: frames may flow only once the base class has succeeded, and
    // a Run that fails leaves the thread waiting.
    setRunning(SUCCEEDED(hr));
    return hr;
}

HRESULT CCameraFilter::GetState(DWORD timeoutMs, FILTER_STATE* state) {
    return camera_.faults.run("IBaseFilter::GetState", [&] {
        const HRESULT hr = CBaseFilter::GetState(timeoutMs, state);
        // A paused live source has no frame to show. This success code tells the graph not to wait
        // for one, while *state still says paused.
        return SUCCEEDED(hr) && *state == State_Paused ? VFW_S_CANT_CUE : hr;
    });
}

HRESULT CCameraFilter::SetSyncSource(IReferenceClock* clock) {
    return camera_.faults.run("IBaseFilter::SetSyncSource",
                              [&] { return CBaseFilter::SetSyncSource(clock); });
}

HRESULT CCameraFilter::EnumPins(IEnumPins** pins) {
    const HRESULT hr =
        checkUnlessFromGraphManager(camera_.faults, "IBaseFilter::EnumPins", __builtin_return_address(0));
    return FAILED(hr) ? hr : CBaseFilter::EnumPins(pins);
}

HRESULT CCameraFilter::QueryFilterInfo(FILTER_INFO* info) {
    return camera_.faults.run("IBaseFilter::QueryFilterInfo",
                              [&] { return CBaseFilter::QueryFilterInfo(info); });
}

// Leaving can't fail: a graph that is being destroyed has no way to go on without the filter.
HRESULT CCameraFilter::JoinFilterGraph(IFilterGraph* graph, LPCWSTR name) {
    const HRESULT hr = graph ? camera_.faults.check("IBaseFilter::JoinFilterGraph") : S_OK;
    return FAILED(hr) ? hr : CBaseFilter::JoinFilterGraph(graph, name);
}

HRESULT CCameraFilter::onStart() {
    // An unconnected pin gets no thread, and the start succeeds all the same. requested_ isn't
    // reset, so frames asked for before the start are taken once the graph runs.
    if (output_->IsConnected()) {
        const std::scoped_lock lock(camera_.mutex_);
        camera_.streaming_ = this;
        camera_.delivered_ = 0;
        stopping_ = false;
        thread_ = std::thread(&CCameraFilter::stream, this);
    }
    return S_OK;
}

HRESULT CCameraFilter::onStop() {
    // No thread was started if the pin was unconnected, so there is nothing to undo.
    if (!thread_.joinable()) {
        return S_OK;
    }
    std::unique_lock lock(camera_.mutex_);
    stopping_ = true;
    running_ = false;
    // Lets a waiting capture return, as soon as a frame in progress has ended.
    camera_.requested_ = 0;
    camera_.streaming_ = nullptr;
    camera_.changed_.notify_all();
    // The thread needs the mutex to leave its wait or to finish its frame, so joining with the
    // lock held would deadlock.
    lock.unlock();
    thread_.join();
    return S_OK;
}

void CCameraFilter::setRunning(bool running) {
    const std::scoped_lock lock(camera_.mutex_);
    running_ = running;
    camera_.changed_.notify_all();
}

void CCameraFilter::stream() {
    using tTicks = std::chrono::duration<REFERENCE_TIME, std::ratio<1, 10'000'000>>;
    // Read once, so the times put to stream control keep this spacing for the whole run, even if
    // the format changes on the way.
    const tTicks interval(frameDurationOf(*output_->CurrentMediaType()));
    // Reads shared fields, so it may be called only with the lock held, as the wait below does.
    // Only OnRequest looks at requested_; the other paces need no request.
    const auto isDue = [&] {
        return running_ && !camera_.unplugged_ &&
               (camera_.pace != CCamera::ePace::OnRequest || camera_.requested_ > 0);
    };
    // Goes out before the first sample and before the lock is taken, as it calls downstream.
    output_->DeliverNewSegment(0, std::numeric_limits<REFERENCE_TIME>::max(), 1.0);

    std::unique_lock lock(camera_.mutex_);
    for (uint32_t number = 0;; ++number) {
        if (camera_.pace == CCamera::ePace::RealTime) {
            // Only a stop cuts this short: the predicate ignores the other signals on changed_,
            // such as a request, which would otherwise bring the frame early.
            camera_.changed_.wait_for(lock, interval, [&] { return stopping_; });
        }
        camera_.changed_.wait(lock, [&] { return stopping_ || isDue(); });
        if (stopping_) {
            return;
        }
        // Frames that stream control holds back count as taken too. The floor of 0 is for the
        // paces that send without a request.
        camera_.requested_ = std::max(camera_.requested_ - 1, 0);
        // number also advances for frames held back, so the gap shows in the times: at 10 ms a
        // frame, if 0 to 2 are held back, the first one sent is number 3 at 300,000.
        if (output_->isFlowingAt(number * interval.count())) {
            // Set under the same lock that lowered requested_, so capture can't find both at rest
            // before the frame is sent.
            camera_.busy_ = true;
            // Taken out so that only one frame carries the change. A frame held back leaves it for
            // the next.
            const auto newFormat = std::exchange(camera_.nextFormat_, std::nullopt);
            // Downstream may block for long, and a stop, a flush or a new request must get at the
            // mutex meanwhile.
            lock.unlock();
            const HRESULT hr = sendFrame(number, newFormat);
            lock.lock();
            camera_.busy_ = false;
            camera_.lastResult_ = hr;
            // Tests for S_OK and not for success, so S_FALSE, with which a receiver declines
            // further samples, counts as refused.
            camera_.refused_ |= hr != S_OK;
            camera_.delivered_ += hr == S_OK;
        }
        // Outside the branch, so that capture also wakes for frames that were held back.
        camera_.changed_.notify_all();
    }
}

// Settles the layout first, since the size, the painting and the times all follow from the pin's
// current type. Its result is downstream's answer, or the failure to get a buffer, and ends up in
// lastResult_.
HRESULT CCameraFilter::sendFrame(uint32_t number, const std::optional<CMediaType>& newFormat) {
    tComPtr<IMediaSample> sample;
    if (const HRESULT hr = output_->GetDeliveryBuffer(sample.put(), nullptr, nullptr, 0); FAILED(hr)) {
        return hr;
    }
    if (newFormat) {
        // The camera now paints in this format itself, so offered_ is dropped and no conversion
        // follows. The type is attached to the sample to tell downstream of the change.
        output_->SetMediaType(*newFormat);
        sample->SetMediaType(const_cast<CMediaType*>(&*newFormat));
        offered_.reset();
    } else if (tMediaTypePtr asked; sample->GetMediaType(asked.put()) == S_OK && asked) {
        // Downstream has agreed on another layout, and asks for it with this buffer.
        offered_ = offered_.value_or(*output_->CurrentMediaType());
        // offered_ keeps the type from before the first such request, so after a second one the
        // picture still starts from the camera's own format.
        output_->SetMediaType(*asked.get());
    }
    const auto type = output_->CurrentMediaType();
    const LONG size = std::min<LONG>(type->lSampleSize, sample->GetSize());
    const LONG length = camera_.length ? camera_.length(number, size) : size;
    BYTE* pixels = nullptr;
    sample->GetPointer(&pixels);
    // Painting stays within the buffer whatever length is reported: with size 9216, a length of
    // 10,000 paints 9216 bytes and one of -1 paints none.
    const std::span<BYTE> painted(pixels, std::clamp<LONG>(length, 0, size));
    if (!offered_ || *offered_ == *type) {
        camera_.paint(number, painted);
    } else {
        // The picture of the format that the camera offered, laid out as asked.
        std::vector<BYTE> picture(offered_->lSampleSize);
        camera_.paint(number, picture);
        // Packed first, then laid out. If a bottom-up 64 x 48 frame at 24 bits is asked for
        // top-down, the frame number moves from byte 0 to byte 47 * 192 = 9024, the start of the
        // last row.
        layOut(pictureOf(picture, *offered_), painted, *type);
    }
    if (FAILED(sample->SetActualDataLength(length))) {
        // The sample refused the length, so the wrapper takes its place and passes the calls below
        // on to it.
        sample = makeObject<CLooseLengthSample>(std::move(sample), length);
    }

    const REFERENCE_TIME duration = frameDurationOf(*type);
    // Frame 3 at 10 ms runs from 300,000 to 400,000. The media times count frames instead, here 3
    // to 4.
    REFERENCE_TIME times[] = {number * duration, (number + 1) * duration};
    LONGLONG mediaTimes[] = {number, number + 1LL};
    sample->SetTime(&times[0], camera_.stampsStopTimes ? &times[1] : nullptr);
    sample->SetMediaTime(&mediaTimes[0], &mediaTimes[1]);
    sample->SetSyncPoint(TRUE);
    sample->SetDiscontinuity(number == 0);
    if (const auto extended = queryInterface<IMediaSample2>(sample); extended && camera_.typeSpecificFlags) {
        AM_SAMPLE2_PROPERTIES properties{};
        // Only cbData and dwTypeSpecificFlags lie before this offset. Handing over just these
        // keeps the times and flags set above from being overwritten with zeros.
        constexpr DWORD kLeading = offsetof(AM_SAMPLE2_PROPERTIES, dwSampleFlags);
        properties.cbData = kLeading;
        properties.dwTypeSpecificFlags = camera_.typeSpecificFlags(number);
        extended->SetProperties(kLeading, reinterpret_cast<const BYTE*>(&properties));
    }
    return output_->Deliver(sample.get());
}

}  // namespace rig
