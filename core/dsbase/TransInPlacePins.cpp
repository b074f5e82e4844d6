#include "dsbase/TransInPlacePins.h"

#include "dsbase/TransInPlaceFilter.h"

namespace {

HRESULT askNeighbour(IPin& neighbour, const CMediaType* type) {
    return neighbour.QueryAccept(type) == S_OK ? S_OK : VFW_E_TYPE_NOT_ACCEPTED;
}

// Gives `pin` the type of its opposite, when it is connected with another one.
HRESULT matchType(CBaseFilter& filter, CBasePin& pin, const CMediaType& type) {
    return pin.IsConnected() && *pin.CurrentMediaType() != type ? filter.ReconnectPin(&pin, type) : S_OK;
}

bool meets(IMemAllocator& allocator, const ALLOCATOR_PROPERTIES& wanted) {
    ALLOCATOR_PROPERTIES actual{};
    return SUCCEEDED(allocator.GetProperties(&actual)) && actual.cBuffers >= wanted.cBuffers &&
           actual.cbBuffer >= wanted.cbBuffer && actual.cbPrefix >= wanted.cbPrefix &&
           actual.cbAlign % wanted.cbAlign == 0;
}

}  // namespace

CTransInPlaceInputPin::CTransInPlaceInputPin(CTransInPlaceFilter& filter, std::wstring_view name)
    : CTransformInputPin(filter, name) {}

HRESULT CTransInPlaceInputPin::CheckMediaType(const CMediaType* type) {
    const HRESULT hr = owner_.CheckInputType(type);
    const auto downstream = owner_.output().GetConnected();
    if (FAILED(hr) || !downstream || *type == *owner_.output().CurrentMediaType()) {
        return hr;
    }
    return askNeighbour(*downstream, type);
}

void CTransInPlaceInputPin::SetMediaType(const CMediaType& type) {
    CTransformInputPin::SetMediaType(type);
    // In mid-stream the sample itself takes the new type downstream.
    if (!owner_.IsStopped()) {
        owner_.output().SetMediaType(type);
    }
}

HRESULT CTransInPlaceInputPin::CompleteConnect(IPin*) {
    return matchType(owner_, owner_.output(), *CurrentMediaType());
}

HRESULT CTransInPlaceInputPin::EnumMediaTypes(IEnumMediaTypes** types) {
    const auto downstream = owner_.output().GetConnected();
    return downstream ? downstream->EnumMediaTypes(types) : CTransformInputPin::EnumMediaTypes(types);
}

HRESULT CTransInPlaceInputPin::GetAllocator(IMemAllocator** allocator) {
    const auto downstream = queryInterface<IMemInputPin>(owner_.output().GetConnected());
    return downstream ? downstream->GetAllocator(allocator) : CTransformInputPin::GetAllocator(allocator);
}

HRESULT CTransInPlaceInputPin::NotifyAllocator(IMemAllocator* allocator, BOOL readOnly) {
    const std::scoped_lock lock(owner_.stateLock());
    const HRESULT hr = CTransformInputPin::NotifyAllocator(allocator, readOnly);
    auto& output = static_cast<CTransInPlaceOutputPin&>(owner_.output());
    return SUCCEEDED(hr) && output.IsConnected() ? output.DecideAllocator() : hr;
}

HRESULT CTransInPlaceInputPin::GetAllocatorRequirements(ALLOCATOR_PROPERTIES* properties) {
    const auto downstream = queryInterface<IMemInputPin>(owner_.output().GetConnected());
    return downstream ? downstream->GetAllocatorRequirements(properties) : E_NOTIMPL;
}

CTransInPlaceOutputPin::CTransInPlaceOutputPin(CTransInPlaceFilter& filter, std::wstring_view name)
    : CTransformOutputPin(filter, name) {}

HRESULT CTransInPlaceOutputPin::CheckMediaType(const CMediaType* type) {
    const auto upstream = owner_.input().GetConnected();
    if (!upstream) {
        return E_UNEXPECTED;
    }
    const HRESULT hr = owner_.CheckInputType(type);
    if (FAILED(hr) || *type == *owner_.input().CurrentMediaType()) {
        return hr;
    }
    // With an allocator of our own, a type that downstream attaches to a buffer would never reach upstream.
    if (!owner_.IsStopped() && PeekAllocator() != owner_.input().PeekAllocator()) {
        return VFW_E_TYPE_NOT_ACCEPTED;
    }
    return askNeighbour(*upstream, type);
}

HRESULT CTransInPlaceOutputPin::EnumMediaTypes(IEnumMediaTypes** types) {
    if (!types) {
        return E_POINTER;
    }
    const auto upstream = owner_.input().GetConnected();
    return upstream ? upstream->EnumMediaTypes(types) : VFW_E_NOT_CONNECTED;
}

HRESULT CTransInPlaceOutputPin::AgreeMediaType(IPin* receiver, const CMediaType& partial) {
    // The input's own type comes first: it is what the caller chose, and it needs no reconnection.
    const auto current = owner_.input().CurrentMediaType();
    if (current->MatchesPartial(partial) && SUCCEEDED(AttemptConnection(receiver, *current))) {
        return S_OK;
    }
    return CTransformOutputPin::AgreeMediaType(receiver, partial);
}

HRESULT CTransInPlaceOutputPin::CompleteConnect(IPin* receiver) {
    CBasePin& input = owner_.input();
    const auto upstream = input.GetConnected();
    const auto oldType = input.CurrentMediaType();
    const HRESULT hr = matchType(owner_, input, *CurrentMediaType());
    if (SUCCEEDED(hr)) {
        return CTransformOutputPin::CompleteConnect(receiver);
    }
    if (upstream && !input.IsConnected()) {
        // A failed attempt on this side must not cost the input its connection.
        BreakConnect();
        owner_.GetFilterGraph()->ConnectDirect(upstream.get(), &input, oldType.get());
    }
    return hr;
}

HRESULT CTransInPlaceOutputPin::DecideAllocator() {
    const auto shared = owner_.input().PeekAllocator();
    const bool readOnly = owner_.input().IsReadOnly();
    const bool mustCopy = readOnly && static_cast<CTransInPlaceFilter&>(owner_).modifiesData();
    if (shared && !mustCopy && meets(*shared, receiverRequirements()) &&
        SUCCEEDED(useAllocator(shared.get(), readOnly))) {
        return S_OK;
    }
    // The receiver may offer the input's allocator back, which is not ours to resize or to copy into.
    return chooseAllocator(shared.get());
}
