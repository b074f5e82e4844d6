#pragma once

#include <memory>
#include <string_view>

#include "dsbase/BaseFilter.h"
#include "dsbase/MediaType.h"

// What input and output pins share. A pin is a part of its filter: it is destroyed with it, and a reference
// on the pin is a reference on the filter.
class CBasePin : public CImplements<CUnknown, IPin, IQualityControl> {
public:
    // `name` is also the pin's ID and must outlive it.
    CBasePin(CBaseFilter& filter, PIN_DIRECTION direction, std::wstring_view name);

    // Any success code accepts the type.
    virtual HRESULT CheckMediaType(const CMediaType* type) = 0;

    // The preferred types, from position 0 until VFW_S_NO_MORE_ITEMS. By default there are none.
    virtual HRESULT GetMediaType(int position, CMediaType* type);

    // Called when a connection is made, and when a sample changes its type.
    virtual void SetMediaType(const CMediaType& type);

    // The filter leaves the stopped state (connected pins only), and returns to it.
    virtual HRESULT Active() { return S_OK; }
    virtual void Inactive();

    std::wstring_view Name() const noexcept { return name_; }
    bool IsConnected() const noexcept { return static_cast<bool>(GetConnected()); }
    tComPtr<IPin> GetConnected() const noexcept;

    // The type last agreed, also after a disconnection; never null. Taking it allocates nothing, and it stays
    // valid when the streaming thread changes the pin's type.
    std::shared_ptr<const CMediaType> CurrentMediaType() const noexcept;

    // Null until one is agreed.
    tComPtr<IMemAllocator> PeekAllocator() const noexcept;

    ULONG NonDelegatingAddRef() override { return filter_.AddRef(); }
    ULONG NonDelegatingRelease() override { return filter_.Release(); }

    HRESULT Disconnect() override;
    HRESULT ConnectedTo(IPin** peer) override;
    HRESULT ConnectionMediaType(AM_MEDIA_TYPE* type) override;
    HRESULT QueryPinInfo(PIN_INFO* info) override;
    HRESULT QueryDirection(PIN_DIRECTION* direction) override;
    HRESULT QueryId(LPWSTR* id) override;
    HRESULT QueryAccept(const AM_MEDIA_TYPE* type) override;
    HRESULT EnumMediaTypes(IEnumMediaTypes** types) override;
    HRESULT QueryInternalConnections(IPin** pins, ULONG* count) override;

    HRESULT Notify(IBaseFilter* sender, Quality quality) override;
    HRESULT SetSink(IQualityControl* sink) override;

protected:
    // Peer and type are set; a failure undoes the connection.
    virtual HRESULT CompleteConnect(IPin* /*peer*/) { return S_OK; }

    // Lets go of the peer and of all that was agreed with it.
    virtual void BreakConnect();

    // Whether this pin may be connected to `peer` now. The caller holds the state lock.
    HRESULT checkConnectable(IPin* peer);
    void setPeer(IPin* peer) noexcept;
    void setAllocator(IMemAllocator* allocator) noexcept;
    CBaseFilter& filter() const noexcept { return filter_; }
    IQualityControl* qualitySink() const noexcept { return qualitySink_; }

private:
    CBaseFilter& filter_;
    const PIN_DIRECTION direction_;
    const std::wstring_view name_;
    std::atomic<IQualityControl*> qualitySink_ = nullptr;  // uncounted, as IQualityControl::SetSink demands

    mutable CCriticalSection dataLock_;
    tComPtr<IPin> peer_;
    tComPtr<IMemAllocator> allocator_;
    std::shared_ptr<const CMediaType> type_;
};
