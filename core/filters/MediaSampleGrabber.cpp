#include "filters/MediaSampleGrabber.h"

#include "filters/FilterSupport.h"
#include "vnbase/api/ObjectIds.h"
#include "vnbase/media/VideoMediaTypes.h"
#include "win32/Guarded.h"

namespace {

// Passes on those types of another enumerator that the grabber accepts.
class CEnumMediaTypes_check final : public CImplements<CUnknown, IEnumMediaTypes> {
public:
    static HRESULT create(tComPtr<IEnumMediaTypes> inner, CMediaSampleGrabber& grabber,
                          IEnumMediaTypes** out) {
        *out = new (std::nothrow) CEnumMediaTypes_check(std::move(inner), grabber);
        return *out ? S_OK : E_OUTOFMEMORY;
    }

    // Draws exactly `wanted` types, so a caller that takes one at a time stops at the first that is refused.
    HRESULT Next(ULONG wanted, AM_MEDIA_TYPE** types, ULONG* fetched) override {
        if (!fetched && wanted > 1) {
            return E_INVALIDARG;
        }
        if (!types && wanted > 0) {
            return E_POINTER;
        }
        ULONG kept = 0;
        for (ULONG drawn = 0; drawn < wanted; ++drawn) {
            tMediaTypePtr type;
            ULONG count = 0;
            if (inner_->Next(1, type.put(), &count) == S_OK && type &&
                SUCCEEDED(guarded([&] { return grabber_->checkAccepted(*type.get()); }))) {
                types[kept++] = type.detach();
            }
        }
        storeResult(fetched, kept);
        return kept == wanted ? S_OK : S_FALSE;
    }

    HRESULT Skip(ULONG count) override {
        inner_->Skip(count);
        return S_OK;
    }

    HRESULT Reset() override {
        inner_->Reset();
        return S_OK;
    }

    HRESULT Clone(IEnumMediaTypes** out) override {
        if (!out) {
            return E_POINTER;
        }
        tComPtr<IEnumMediaTypes> copy;
        const HRESULT hr = inner_->Clone(copy.put());
        return FAILED(hr) ? hr : create(copy, *grabber_, out);
    }

private:
    CEnumMediaTypes_check(tComPtr<IEnumMediaTypes> inner, CMediaSampleGrabber& grabber)
        : inner_(std::move(inner)), grabber_(&grabber) {}

    const tComPtr<IEnumMediaTypes> inner_;
    const tComPtr<CMediaSampleGrabber> grabber_;
};

class CMediaSampleGrabberInputPin final : public CTransInPlaceInputPin {
public:
    explicit CMediaSampleGrabberInputPin(CMediaSampleGrabber& grabber)
        : CTransInPlaceInputPin(grabber, L"Input"), grabber_(grabber) {}

    HRESULT GetMediaType(int position, CMediaType* type) override {
        return grabber_.getPreferredType(position, type);
    }

    HRESULT EnumMediaTypes(IEnumMediaTypes** types) override {
        const auto downstream = grabber_.output().GetConnected();
        if (!types || !downstream) {
            return CBasePin::EnumMediaTypes(types);
        }
        tComPtr<IEnumMediaTypes> inner;
        const HRESULT hr = downstream->EnumMediaTypes(inner.put());
        return FAILED(hr) ? hr : CEnumMediaTypes_check::create(inner, grabber_, types);
    }

private:
    CMediaSampleGrabber& grabber_;
};

// The in-place pin already offers the upstream pin's types.
using CMediaSampleGrabberOutputPin = CTransInPlaceOutputPin;

}  // namespace

CUnknown* CMediaSampleGrabber::CreateInstance(IUnknown* outer, HRESULT* result) {
    return newFilter<CMediaSampleGrabber>(outer, result);
}

CMediaSampleGrabber::CMediaSampleGrabber(IUnknown* outer)
    : CImplements(outer, vnbase::CLSID_MediaSampleGrabber, false) {
    setPins(std::make_unique<CMediaSampleGrabberInputPin>(*this),
            std::make_unique<CMediaSampleGrabberOutputPin>(*this, L"Output"));
}

template <class Call>
HRESULT CMediaSampleGrabber::callClient(Call call) {
    const std::scoped_lock lock(lock_);
    // A reference of our own, since the client may replace itself from inside the call.
    const auto client = callback_;
    return client ? call(*client) : S_OK;
}

CBasePin* CMediaSampleGrabber::GetPin(int index) {
    pinsRequested_ = true;
    return CTransInPlaceFilter::GetPin(index);
}

HRESULT CMediaSampleGrabber::GetConnectedMediaType(AM_MEDIA_TYPE* type) {
    if (!type) {
        return E_POINTER;
    }
    // To a caller the pins do not exist before somebody has asked for them.
    return pinsRequested_ ? CopyMediaType(type, input().CurrentMediaType().get()) : VFW_E_NOT_CONNECTED;
}

HRESULT CMediaSampleGrabber::SetCallback(IMediaSampleGrabberCB* callback) {
    const std::scoped_lock lock(lock_);
    callback_ = callback;
    return S_OK;
}

HRESULT CMediaSampleGrabber::GetCallback(IMediaSampleGrabberCB** callback) {
    if (!callback) {
        return E_POINTER;
    }
    const std::scoped_lock lock(lock_);
    *callback = callback_.share();
    return S_OK;
}

HRESULT CMediaSampleGrabber::AddAcceptedMediaTypes(const AM_MEDIA_TYPE* types, int count) {
    if (!types) {
        return E_POINTER;
    }
    if (count < 0) {
        return E_INVALIDARG;
    }
    const std::scoped_lock lock(lock_);
    return guarded([&] {
        acceptedTypes_.insert(acceptedTypes_.end(), types, types + count);
        return S_OK;
    });
}

HRESULT CMediaSampleGrabber::ClearAcceptedMediaTypes() {
    const std::scoped_lock lock(lock_);
    acceptedTypes_.clear();
    return S_OK;
}

HRESULT CMediaSampleGrabber::SetModifiesData(bool modifies) {
    setModifiesData(modifies);
    return S_OK;
}

HRESULT CMediaSampleGrabber::checkAccepted(const CMediaType& type) {
    const std::scoped_lock lock(lock_);
    if (acceptedTypes_.empty()) {
        return callClient([&](IMediaSampleGrabberCB& client) {
            return type.majortype == MEDIATYPE_Video ? client.CheckMediaType(&type) : VFW_E_TYPE_NOT_ACCEPTED;
        });
    }
    HRESULT hr = VFW_E_TYPE_NOT_ACCEPTED;
    for (auto wanted = acceptedTypes_.begin(); FAILED(hr) && wanted != acceptedTypes_.end(); ++wanted) {
        hr = vnbase::checkVideoTypesCompatible(type, *wanted);
    }
    return hr;
}

HRESULT CMediaSampleGrabber::getPreferredType(int position, CMediaType* type) {
    if (position < 0) {
        return E_INVALIDARG;
    }
    const std::scoped_lock lock(lock_);
    if (acceptedTypes_.empty() && callback_) {
        return callClient([&](IMediaSampleGrabberCB& client) { return client.GetMediaType(position, type); });
    }
    if (std::cmp_greater_equal(position, acceptedTypes_.size())) {
        return VFW_S_NO_MORE_ITEMS;
    }
    *type = acceptedTypes_[position];
    return S_OK;
}

HRESULT CMediaSampleGrabber::CheckInputType(const CMediaType* type) {
    const HRESULT hr = checkAccepted(*type);
    return FAILED(hr) || vnbase::hasVideoInfoFormat(*type) ? hr : VFW_E_TYPE_NOT_ACCEPTED;
}

HRESULT CMediaSampleGrabber::StartStreaming() {
    return callClient([&](IMediaSampleGrabberCB& client) {
        return client.StartStreaming(input().CurrentMediaType().get());
    });
}

HRESULT CMediaSampleGrabber::StopStreaming() {
    return callClient([](IMediaSampleGrabberCB& client) { return client.StopStreaming(); });
}

HRESULT CMediaSampleGrabber::Transform(IMediaSample* sample) {
    return callClient([&](IMediaSampleGrabberCB& client) { return client.SampleCB(this, sample); });
}

// The client's answer concerns this one sample: the graph hears neither of a drop nor of a failure.
HRESULT CMediaSampleGrabber::finishSample(HRESULT transformResult, IMediaSample* sample) {
    if (transformResult == S_OK) {
        return deliverSample(*sample);
    }
    keepTypeChange(*sample);
    return FAILED(transformResult) ? transformResult : S_OK;
}
