/*
 * Joins the two pins of a transform filter to the filter itself, which decides on types, buffers
 * and samples. Samples, end of stream, flushes and new segments go from the input pin to the
 * output side, while seeking queries and quality messages go the other way. The input must be
 * connected before the output accepts or offers a type. End of stream and the end of a flush take
 * the input's stream lock, so they wait for a sample that is being processed under it.
 */
#include "dsbase/TransformPins.h"

#include "dsbase/TransformFilter.h"

namespace {

// A filter at the end of a stream has nobody to pass a signal to, and that is no failure.
HRESULT passedOn(HRESULT hr) {
    return hr == VFW_E_NOT_CONNECTED ? S_OK : hr;
}

}  // namespace

CTransformInputPin::CTransformInputPin(CTransformFilter& filter, std::wstring_view name)
    : CBaseInputPin(filter, name), owner_(filter) {}

HRESULT CTransformInputPin::CheckMediaType(const CMediaType* type) {
    const HRESULT hr = owner_.CheckInputType(type);
    // Without an output connection there is no pair to check. With one, a new input type must also
    // convert to the type that the output already has.
    if (FAILED(hr) || !owner_.output().IsConnected()) {
        return hr;
    }
    return owner_.CheckTransform(type, owner_.output().CurrentMediaType().get());
}

void CTransformInputPin::SetMediaType(const CMediaType& type) {
    CBaseInputPin::SetMediaType(type);
    owner_.onMediaTypeSet(PINDIR_INPUT);
}

HRESULT CTransformInputPin::CompleteConnect(IPin* peer) {
    const HRESULT hr = CBaseInputPin::CompleteConnect(peer);
    if (SUCCEEDED(hr)) {
        owner_.onInputConnected();
    }
    return hr;
}

void CTransformInputPin::abortStream(HRESULT reason) {
    CBaseInputPin::abortStream(reason);
    owner_.output().DeliverEndOfStream();
}

HRESULT CTransformInputPin::processSample(IMediaSample* sample) {
    return owner_.Receive(sample);
}

HRESULT CTransformInputPin::EndOfStream() {
    const std::scoped_lock lock(streamLock());
    // An answer other than S_OK, S_FALSE included, goes straight back to the caller and downstream
    // hears nothing.
    const HRESULT hr = CheckStreaming();
    return hr == S_OK ? passedOn(owner_.output().DeliverEndOfStream()) : hr;
}

HRESULT CTransformInputPin::BeginFlush() {
    // No stream lock here: a sample may hold it while it waits downstream, and this call is what
    // ends that wait.
    CBaseInputPin::BeginFlush();
    return passedOn(owner_.output().DeliverBeginFlush());
}

HRESULT CTransformInputPin::EndFlush() {
    // A sample from before the flush must have left before downstream accepts samples again.
    const std::scoped_lock lock(streamLock());
    const HRESULT hr = passedOn(owner_.output().DeliverEndFlush());
    CBaseInputPin::EndFlush();
    return hr;
}

HRESULT CTransformInputPin::NewSegment(REFERENCE_TIME start, REFERENCE_TIME stop, double rate) {
    return passedOn(owner_.output().DeliverNewSegment(start, stop, rate));
}

CTransformOutputPin::CTransformOutputPin(CTransformFilter& filter, std::wstring_view name)
    : CBaseOutputPin(filter, name), owner_(filter) {}

HRESULT CTransformOutputPin::NonDelegatingQueryInterface(REFIID iid, void** out) {
    if (iid == IID_IMediaSeeking || iid == IID_IMediaPosition) {
        if (const auto seeking = seekingPassThrough()) {
            // `seeking` is the aggregated object's own IUnknown, so it answers for itself instead
            // of asking the owner, which would lead back here.
            return seeking->QueryInterface(iid, out);
        }
    }
    return CBaseOutputPin::NonDelegatingQueryInterface(iid, out);
}

tComPtr<IUnknown> CTransformOutputPin::seekingPassThrough() {
    const std::scoped_lock lock(seekingLock_);
    if (!seeking_) {
        tComPtr<IUnknown> created;
        CoCreateInstance(CLSID_SeekingPassThru, GetOwner(), CLSCTX_INPROC_SERVER, IID_IUnknown,
                         created.putVoid());
        const auto setup = queryInterface<ISeekingPassThru>(created);
        // Kept only once Init has tied it to the input pin; after a failure `seeking_` stays null
        // and the next query tries again.
        if (setup && SUCCEEDED(setup->Init(FALSE, &owner_.input()))) {
            seeking_ = created;
        }
    }
    return seeking_;
}

HRESULT CTransformOutputPin::CheckMediaType(const CMediaType* type) {
    if (!owner_.input().IsConnected()) {
        return E_UNEXPECTED;
    }
    return owner_.CheckTransform(owner_.input().CurrentMediaType().get(), type);
}

HRESULT CTransformOutputPin::CompleteConnect(IPin* receiver) {
    owner_.forgetTypeChange();
    return CBaseOutputPin::CompleteConnect(receiver);
}

HRESULT CTransformOutputPin::GetMediaType(int position, CMediaType* type) {
    return owner_.input().IsConnected() ? owner_.GetMediaType(position, type) : VFW_S_NO_MORE_ITEMS;
}

void CTransformOutputPin::SetMediaType(const CMediaType& type) {
    CBaseOutputPin::SetMediaType(type);
    owner_.onMediaTypeSet(PINDIR_OUTPUT);
}

HRESULT CTransformOutputPin::DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES* request) {
    return owner_.DecideBufferSize(allocator, request);
}

HRESULT CTransformOutputPin::Notify(IBaseFilter*, Quality quality) {
    return owner_.input().PassNotify(quality);
}
