#include "rig/Receiver.h"

#include <mutex>

namespace rig {
namespace {

// The system's allocator, with a type attached to the first buffer after each request for one.
class CAttachingAllocator final : public CImplements<CUnknown, IMemAllocator> {
public:
    explicit CAttachingAllocator(tComPtr<IMemAllocator> inner) : inner_(std::move(inner)) {}

    void attachToNextBuffer(const CMediaType& type) {
        const std::scoped_lock lock(mutex_);
        attachment_ = type;
    }

    HRESULT SetProperties(ALLOCATOR_PROPERTIES* request, ALLOCATOR_PROPERTIES* actual) override {
        return inner_->SetProperties(request, actual);
    }
    HRESULT GetProperties(ALLOCATOR_PROPERTIES* actual) override { return inner_->GetProperties(actual); }
    HRESULT Commit() override { return inner_->Commit(); }
    HRESULT Decommit() override { return inner_->Decommit(); }
    HRESULT ReleaseBuffer(IMediaSample* sample) override { return inner_->ReleaseBuffer(sample); }
    HRESULT GetBuffer(IMediaSample** sample, REFERENCE_TIME* start, REFERENCE_TIME* stop,
                      DWORD flags) override {
        const HRESULT hr = inner_->GetBuffer(sample, start, stop, flags);
        const std::scoped_lock lock(mutex_);
        if (SUCCEEDED(hr) && attachment_) {
            (*sample)->SetMediaType(&*attachment_);
            attachment_.reset();
        }
        return hr;
    }

private:
    const tComPtr<IMemAllocator> inner_;
    std::mutex mutex_;
    std::optional<CMediaType> attachment_;
};

}  // namespace

class CReceiver::CPin final : public CBaseInputPin {
public:
    explicit CPin(CReceiver& receiver) : CBaseInputPin(receiver, L"In"), receiver_(receiver) {}

    HRESULT CheckMediaType(const CMediaType* type) override {
        return type->majortype == MEDIATYPE_Video ? S_OK : VFW_E_TYPE_NOT_ACCEPTED;
    }

    HRESULT GetAllocator(IMemAllocator** allocator) override {
        if (!receiver_.ownAllocatorOnly) {
            return CBaseInputPin::GetAllocator(allocator);
        }
        if (!allocator) {
            return E_POINTER;
        }
        *allocator = own().detach();
        return *allocator ? S_OK : E_OUTOFMEMORY;
    }

    HRESULT NotifyAllocator(IMemAllocator* allocator, BOOL readOnly) override {
        if (receiver_.ownAllocatorOnly && allocator != own().get()) {
            return E_FAIL;
        }
        const std::scoped_lock lock(mutex_);
        granted_ = {};
        if (allocator) {
            allocator->GetProperties(&granted_);
        }
        return CBaseInputPin::NotifyAllocator(allocator, readOnly);
    }

    HRESULT GetAllocatorRequirements(ALLOCATOR_PROPERTIES* properties) override {
        const ALLOCATOR_PROPERTIES& wanted = receiver_.requirements;
        if (wanted.cBuffers == 0 && wanted.cbBuffer == 0 && wanted.cbAlign == 0 && wanted.cbPrefix == 0) {
            return E_NOTIMPL;
        }
        *properties = wanted;
        return S_OK;
    }

    HRESULT BeginFlush() override {
        release();
        return CBaseInputPin::BeginFlush();
    }

    void Inactive() override {
        release();
        CBaseInputPin::Inactive();
    }

    bool accepted() const {
        const std::scoped_lock lock(mutex_);
        return accepted_;
    }

    ALLOCATOR_PROPERTIES granted() const {
        const std::scoped_lock lock(mutex_);
        return granted_;
    }

protected:
    // As a renderer that can draw into a surface of its own layout does.
    HRESULT CompleteConnect(IPin* connector) override {
        const bool agreed = receiver_.proposal && connector->QueryAccept(&*receiver_.proposal) == S_OK;
        {
            const std::scoped_lock lock(mutex_);
            accepted_ = agreed;
        }
        if (agreed && receiver_.ownAllocatorOnly) {
            own()->attachToNextBuffer(*receiver_.proposal);
        }
        return S_OK;
    }

    void BreakConnect() override {
        release();
        CBaseInputPin::BreakConnect();
    }

    HRESULT processSample(IMediaSample* sample) override {
        if (receiver_.onSample) {
            receiver_.onSample(*sample, *CurrentMediaType());
        }
        std::deque<tComPtr<IMediaSample>> dropped;
        const std::scoped_lock lock(mutex_);
        if (receiver_.held > 0) {
            queue_.emplace_back(sample);
            while (queue_.size() > receiver_.held) {
                dropped.push_back(std::move(queue_.front()));
                queue_.pop_front();
            }
        }
        return S_OK;
    }

private:
    tComPtr<CAttachingAllocator> own() {
        const std::scoped_lock lock(mutex_);
        if (!own_) {
            tComPtr<IMemAllocator> inner;
            if (SUCCEEDED(createInstance(CLSID_MemoryAllocator, inner))) {
                own_ = makeObject<CAttachingAllocator>(inner);
            }
        }
        return own_;
    }

    void release() {
        std::deque<tComPtr<IMediaSample>> released;
        const std::scoped_lock lock(mutex_);
        std::swap(released, queue_);
    }

    CReceiver& receiver_;
    mutable std::mutex mutex_;
    tComPtr<CAttachingAllocator> own_;
    std::deque<tComPtr<IMediaSample>> queue_;
    ALLOCATOR_PROPERTIES granted_{};
    bool accepted_ = false;
};

CReceiver::CReceiver() : CBaseFilter(nullptr, GUID_NULL), pin_(std::make_unique<CPin>(*this)) {}

CReceiver::~CReceiver() {
    CBaseFilter::Stop();
}

bool CReceiver::proposalAccepted() const {
    return pin_->accepted();
}

ALLOCATOR_PROPERTIES CReceiver::granted() const {
    return pin_->granted();
}

CBaseInputPin& CReceiver::input() {
    return *pin_;
}

CBasePin* CReceiver::GetPin(int index) {
    return index == 0 ? pin_.get() : nullptr;
}

}  // namespace rig
