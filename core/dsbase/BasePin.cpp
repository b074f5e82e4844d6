/*
 * Holds what a pin has agreed with its peer, namely peer, allocator and media type, and answers
 * the graph's queries from it. The three are guarded by a short data lock: getters return a
 * counted copy, so a caller can go on using the object after another thread has replaced it.
 * Connecting and disconnecting also take the filter's state lock and require a stopped filter.
 * BreakConnect clears peer and allocator but leaves the type.
 */
#include "dsbase/BasePin.h"

#include <algorithm>

#include "dsbase/PinEnumerators.h"
#include "win32/Guarded.h"
#include "win32/Strings.h"

// Starts with a default type, so that CurrentMediaType has something to return before the first
// connection.
CBasePin::CBasePin(CBaseFilter& filter, PIN_DIRECTION direction, std::wstring_view name)
    : filter_(filter), direction_(direction), name_(name), type_(std::make_shared<CMediaType>()) {}

HRESULT CBasePin::GetMediaType(int, CMediaType*) {
    return VFW_S_NO_MORE_ITEMS;
}

void CBasePin::SetMediaType(const CMediaType& type) {
    // The stored type is replaced and not altered, so holders of the old pointer keep reading a
    // consistent type. Allocation happens before the lock is taken, and the old type is let go
    // after it is released.
    auto copy = std::make_shared<const CMediaType>(type);
    const std::scoped_lock lock(dataLock_);
    type_.swap(copy);
}

void CBasePin::Inactive() {
    // Decommitting wakes a thread that waits for a buffer. The allocator itself stays, ready to be
    // committed at the next start.
    if (const auto allocator = PeekAllocator()) {
        allocator->Decommit();
    }
}

tComPtr<IPin> CBasePin::GetConnected() const noexcept {
    const std::scoped_lock lock(dataLock_);
    return peer_;
}

std::shared_ptr<const CMediaType> CBasePin::CurrentMediaType() const noexcept {
    const std::scoped_lock lock(dataLock_);
    return type_;
}

tComPtr<IMemAllocator> CBasePin::PeekAllocator() const noexcept {
    const std::scoped_lock lock(dataLock_);
    return allocator_;
}

// In both setters the old object is released outside the lock.
void CBasePin::setPeer(IPin* peer) noexcept {
    // Declared before the lock and therefore destroyed after it. After the swap it holds the old
    // object, whose Release may run foreign code that calls back into this pin.
    tComPtr<IPin> held(peer);
    const std::scoped_lock lock(dataLock_);
    std::swap(peer_, held);
}

void CBasePin::setAllocator(IMemAllocator* allocator) noexcept {
    tComPtr<IMemAllocator> held(allocator);
    const std::scoped_lock lock(dataLock_);
    std::swap(allocator_, held);
}

HRESULT CBasePin::checkConnectable(IPin* peer) {
    if (IsConnected()) {
        return VFW_E_ALREADY_CONNECTED;
    }
    if (!filter_.IsStopped()) {
        return VFW_E_NOT_STOPPED;
    }
    // Preset to this pin's own direction: a peer that fails to answer leaves it unchanged and is
    // refused.
    PIN_DIRECTION direction = direction_;
    peer->QueryDirection(&direction);
    return direction == direction_ ? VFW_E_INVALID_DIRECTION : S_OK;
}

void CBasePin::BreakConnect() {
    setAllocator(nullptr);
    setPeer(nullptr);
}

HRESULT CBasePin::Disconnect() {
    const std::scoped_lock lock(filter_.stateLock());
    if (!filter_.IsStopped()) {
        return VFW_E_NOT_STOPPED;
    }
    if (!IsConnected()) {
        return S_FALSE;
    }
    BreakConnect();
    return S_OK;
}

HRESULT CBasePin::ConnectedTo(IPin** peer) {
    if (!peer) {
        return E_POINTER;
    }
    *peer = GetConnected().detach();
    return *peer ? S_OK : VFW_E_NOT_CONNECTED;
}

HRESULT CBasePin::ConnectionMediaType(AM_MEDIA_TYPE* type) {
    if (!type) {
        return E_POINTER;
    }
    // The type outlives the connection, so it can't show whether there is one.
    if (!IsConnected()) {
        *type = {};
        return VFW_E_NOT_CONNECTED;
    }
    return CopyMediaType(type, CurrentMediaType().get());
}

HRESULT CBasePin::QueryPinInfo(PIN_INFO* info) {
    if (!info) {
        return E_POINTER;
    }
    // The caller gets a reference on the filter and must release it.
    info->pFilter = tComPtr<IBaseFilter>(&filter_).detach();
    info->dir = direction_;
    win32_utils::copyTerminated(name_, info->achName);
    return S_OK;
}

HRESULT CBasePin::QueryDirection(PIN_DIRECTION* direction) {
    return storeResult(direction, direction_);
}

// Hands out the name in task memory, which the caller frees. The name is a view and needn't end in
// a null, so one is added: a name of 2 characters takes a block of 3, and the copy's end position
// is where the null goes.
HRESULT CBasePin::QueryId(LPWSTR* id) {
    if (!id) {
        return E_POINTER;
    }
    // A pin without a name has the empty text for its id, in a block of its own like any other.
    auto copy = allocateTaskMem<wchar_t>(name_.size() + 1);
    if (!copy) {
        *id = nullptr;
        return E_OUTOFMEMORY;
    }
    *std::ranges::copy(name_, copy.get()).out = L'\0';
    *id = copy.detach();
    return S_OK;
}

HRESULT CBasePin::QueryAccept(const AM_MEDIA_TYPE* type) {
    if (!type) {
        return E_POINTER;
    }
    const HRESULT hr = guarded([&] {
        const CMediaType offered(*type);
        return CheckMediaType(&offered);
    });
    // Folds every outcome into two: a success code such as S_FALSE from CheckMediaType becomes
    // S_OK, and a failure becomes S_FALSE. Callers must compare with S_OK, since SUCCEEDED holds
    // for both.
    return SUCCEEDED(hr) ? S_OK : S_FALSE;
}

HRESULT CBasePin::EnumMediaTypes(IEnumMediaTypes** types) {
    return createMediaTypeEnumerator(*this, types);
}

HRESULT CBasePin::QueryInternalConnections(IPin**, ULONG*) {
    // To the graph this means that every input leads to every output.
    return E_NOTIMPL;
}

HRESULT CBasePin::Notify(IBaseFilter*, Quality) {
    return E_NOTIMPL;
}

HRESULT CBasePin::SetSink(IQualityControl* sink) {
    qualitySink_ = sink;
    return S_OK;
}
