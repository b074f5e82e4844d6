/*
 * Carries samples from the input pin through a virtual Transform to the output pin. Receive
 * obtains an output buffer with the source's times and flags, adopts a type that the buffer brings
 * along, transforms, and lets finishSample deliver, drop or abort. What a dropped sample leaves
 * behind, a gap and perhaps a type change, is remembered in members until a later sample can carry
 * it. Starting, stopping and forgetting a type change take the input pin's stream lock.
 */
#include "dsbase/TransformFilter.h"

#include <cstddef>

#include "win32/Guarded.h"

CTransformFilter::CTransformFilter(IUnknown* outer, const CLSID& clsid) : CBaseFilter(outer, clsid) {
    setPins(std::make_unique<CTransformInputPin>(*this, L"In"),
            std::make_unique<CTransformOutputPin>(*this, L"Out"));
}

// A second call destroys the earlier pair, so a pointer from GetPin must not be kept across it.
void CTransformFilter::setPins(std::unique_ptr<CTransformInputPin> input,
                               std::unique_ptr<CTransformOutputPin> output) noexcept {
    input_ = std::move(input);
    output_ = std::move(output);
}

CBasePin* CTransformFilter::GetPin(int index) {
    switch (index) {
        case 0:
            return input_.get();
        case 1:
            return output_.get();
        // Null past the last pin is what ends a pin enumeration.
        default:
            return nullptr;
    }
}

HRESULT CTransformFilter::onStart() {
    const std::scoped_lock lock(input_->streamLock());
    sampleDropped_ = false;
    dropReported_ = false;
    if (!input_->IsConnected()) {
        // Nothing will ever come, and a renderer downstream would wait for its first sample.
        output_->DeliverEndOfStream();
        return S_OK;
    }
    if (!output_->IsConnected()) {
        return S_OK;
    }
    const HRESULT hr = StartStreaming();
    // Set only after a successful start, so that onStop calls StopStreaming just for a start that
    // took effect.
    streaming_ = SUCCEEDED(hr);
    return hr;
}

HRESULT CTransformFilter::onStop() {
    std::unique_lock lock(input_->streamLock(), std::try_to_lock);
    if (!lock) {
        // The streaming thread may be held by a downstream filter that has not been stopped yet.
        output_->DeliverBeginFlush();
        lock.lock();
        // The flush ends only once the lock is held, when the streaming thread has let go of it.
        output_->DeliverEndFlush();
    }
    // Clearing the flag in the same step makes a repeated stop return S_OK without a second
    // StopStreaming.
    return std::exchange(streaming_, false) ? StopStreaming() : S_OK;
}

bool CTransformFilter::isMediaSample(IMediaSample& sample) {
    // Only the leading fields are asked for: the rest would hand out the sample's media type.
    AM_SAMPLE2_PROPERTIES properties{};
    const auto extended = queryInterface<IMediaSample2>(&sample);
    // A sample without IMediaSample2, or one that fails to answer, counts as ordinary media.
    return !extended ||
           FAILED(extended->GetProperties(offsetof(AM_SAMPLE2_PROPERTIES, pMediaType),
                                          reinterpret_cast<BYTE*>(&properties))) ||
           properties.dwStreamId == AM_STREAM_MEDIA;
}

HRESULT CTransformFilter::Receive(IMediaSample* sample) {
    if (!isMediaSample(*sample)) {
        return output_->Deliver(sample);
    }
    tComPtr<IMediaSample> result;
    if (const HRESULT hr = InitializeOutputSample(*sample, result); FAILED(hr)) {
        return hr;
    }
    const HRESULT transformResult = guarded([&] {
        // The type change comes first, because Transform has to fill this buffer in the new
        // format.
        const HRESULT hr = followOutputTypeChange(*result);
        return FAILED(hr) ? hr : Transform(sample, result.get());
    });
    return finishSample(transformResult, result.get());
}

HRESULT CTransformFilter::InitializeOutputSample(IMediaSample& source, tComPtr<IMediaSample>& sample) {
    REFERENCE_TIME start = 0;
    REFERENCE_TIME stop = 0;
    const HRESULT timed = source.GetTime(&start, &stop);
    REFERENCE_TIME* const startIfAny = SUCCEEDED(timed) ? &start : nullptr;
    // GetTime can succeed with a start time only; its result is then not S_OK, and the stop time
    // is passed on as null.
    REFERENCE_TIME* const stopIfAny = timed == S_OK ? &stop : nullptr;
    const bool syncPoint = source.IsSyncPoint() == S_OK;
    // A drop leaves a gap, so the next output buffer is marked even if its source sample is not.
    const bool discontinuity = sampleDropped_ || source.IsDiscontinuity() == S_OK;

    const DWORD flags =
        (discontinuity ? AM_GBF_PREVFRAMESKIPPED : 0) | (syncPoint ? 0 : AM_GBF_NOTASYNCPOINT);
    if (const HRESULT hr = output_->GetDeliveryBuffer(sample.put(), startIfAny, stopIfAny, flags);
        FAILED(hr)) {
        return hr;
    }
    sample->SetTime(startIfAny, stopIfAny);
    sample->SetSyncPoint(syncPoint);
    sample->SetDiscontinuity(discontinuity);
    sample->SetPreroll(source.IsPreroll() == S_OK);
    // This reuses start and stop, so it must follow SetTime. Null clears a media time that the
    // recycled buffer may still carry.
    const bool counted = source.GetMediaTime(&start, &stop) == S_OK;
    sample->SetMediaTime(counted ? &start : nullptr, counted ? &stop : nullptr);
    copyTypeSpecificFlags(source, *sample);
    return S_OK;
}

// Field order and interlacing travel in these flags. Only the two leading fields are read and written: the
// rest would hand out or replace the sample's media type.
void CTransformFilter::copyTypeSpecificFlags(IMediaSample& source, IMediaSample& target) {
    const auto from = queryInterface<IMediaSample2>(&source);
    const auto to = queryInterface<IMediaSample2>(&target);
    constexpr DWORD kLeading = offsetof(AM_SAMPLE2_PROPERTIES, dwSampleFlags);
    AM_SAMPLE2_PROPERTIES properties{};
    if (from && to && SUCCEEDED(from->GetProperties(kLeading, reinterpret_cast<BYTE*>(&properties)))) {
        // cbData tells the receiver how much of the structure is valid: the two DWORDs in front of
        // dwSampleFlags, 8 bytes.
        properties.cbData = kLeading;
        to->SetProperties(kLeading, reinterpret_cast<const BYTE*>(&properties));
    }
}

// A renderer asks for another type by attaching it to the next buffer that it hands out.
HRESULT CTransformFilter::followOutputTypeChange(IMediaSample& sample) {
    tMediaTypePtr wanted;
    if (sample.GetMediaType(wanted.put()) != S_OK || !wanted) {
        return S_OK;
    }
    // The pin is asked before its type is changed; a refusal goes to finishSample as a failure and
    // aborts the stream.
    if (output_->QueryAccept(wanted.get()) != S_OK) {
        return VFW_E_TYPE_NOT_ACCEPTED;
    }
    output_->SetMediaType(*wanted.get());
    return S_OK;
}

// A failure aborts the stream, S_OK delivers, and any other success code drops the sample. After
// S_FALSE, S_FALSE, S_OK, one sample is delivered and one quality event sent, since dropReported_
// stays set until the next start.
HRESULT CTransformFilter::finishSample(HRESULT transformResult, IMediaSample* sample) {
    if (FAILED(transformResult)) {
        input_->abortStream(transformResult);
        return transformResult;
    }
    sampleDropped_ = transformResult != S_OK;
    if (!sampleDropped_) {
        return deliverSample(*sample);
    }
    keepTypeChange(*sample);
    if (!std::exchange(dropReported_, true)) {
        NotifyEvent(EC_QUALITY_CHANGE, 0, 0);
    }
    // Not S_FALSE, which would tell upstream to send no more.
    return S_OK;
}

// Downstream never sees a dropped sample, so a type attached to it would be lost with it. A later
// dropped type replaces an earlier one.
void CTransformFilter::keepTypeChange(IMediaSample& sample) {
    if (tMediaTypePtr type; sample.GetMediaType(type.put()) == S_OK && type) {
        pendingType_ = std::move(type);
    }
}

HRESULT CTransformFilter::deliverSample(IMediaSample& sample) {
    if (pendingType_) {
        // A type on the sample itself is newer than the kept one and wins; the kept one is
        // discarded either way.
        if (tMediaTypePtr own; sample.GetMediaType(own.put()) != S_OK || !own) {
            sample.SetMediaType(pendingType_.get());
        }
        pendingType_.reset();
    }
    return output_->Deliver(&sample);
}

// onStart leaves pendingType_ alone, so without this call a kept type would be attached to the
// next delivered sample that has none of its own.
void CTransformFilter::forgetTypeChange() {
    const std::scoped_lock lock(input_->streamLock());
    pendingType_.reset();
}
