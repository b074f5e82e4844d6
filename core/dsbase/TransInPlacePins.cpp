#include "dsbase/TransInPlacePins.h"

#include "dsbase/FrameLayout.h"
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

HRESULT CTransInPlaceInputPin::CompleteConnect(IPin* peer) {
    const HRESULT hr = matchType(owner_, owner_.output(), *CurrentMediaType());
    return FAILED(hr) ? hr : CTransformInputPin::CompleteConnect(peer);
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
    return SUCCEEDED(hr) && output.IsConnected() ? output.decideAllocator(false) : hr;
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
    const auto inputType = owner_.input().CurrentMediaType();
    if (FAILED(hr) || *type == *inputType) {
        return hr;
    }
    // Another layout reaches the frame only in a buffer that upstream fills: a copy keeps the input's.
    if (isOtherLayout(*type, *inputType)) {
        const bool reachable = static_cast<CTransInPlaceFilter&>(owner_).acceptsOtherLayouts() && !copies();
        return reachable ? askNeighbour(*upstream, type) : VFW_E_TYPE_NOT_ACCEPTED;
    }
    // With an allocator of our own, a type that downstream attaches to a buffer would never reach upstream.
    if (!owner_.IsStopped() && PeekAllocator() != owner_.input().PeekAllocator()) {
        return VFW_E_TYPE_NOT_ACCEPTED;
    }
    return askNeighbour(*upstream, type);
}

bool CTransInPlaceOutputPin::mustCopy() const {
    return owner_.input().IsReadOnly() && static_cast<CTransInPlaceFilter&>(owner_).modifiesData();
}

bool CTransInPlaceOutputPin::copies() const {
    const auto agreed = PeekAllocator();
    return mustCopy() || (agreed && agreed != owner_.input().PeekAllocator());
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
        restoreInput(upstream.get(), *oldType);
    }
    return hr;
}

HRESULT CTransInPlaceOutputPin::decideAllocator(bool mayReconnectInput) {
    CBasePin& input = owner_.input();
    auto shared = input.PeekAllocator();
    if (shared && !mustCopy()) {
        const bool readOnly = owner_.input().IsReadOnly();
        if (meets(*shared, receiverRequirements()) && SUCCEEDED(useAllocator(shared.get(), readOnly))) {
            return S_OK;
        }
        // While upstream decides again, a refusal tells it to try the receiver's allocator, or to ask its
        // own upstream neighbour in turn.
        if (reconnectingInput_) {
            return VFW_E_NO_ALLOCATOR;
        }
        if (const auto upstream = input.GetConnected(); upstream && mayReconnectInput) {
            const auto type = input.CurrentMediaType();
            reconnectingInput_ = true;
            owner_.ReconnectPin(&input, *type);
            reconnectingInput_ = false;
            restoreInput(upstream.get(), *type);
            if (PeekAllocator()) {
                return S_OK;
            }
            shared = input.PeekAllocator();
        }
    }
    // The receiver may offer the input's allocator back, which is not ours to resize or to copy into.
    return chooseAllocator(shared.get());
}

void CTransInPlaceOutputPin::restoreInput(IPin* upstream, const CMediaType& type) {
    CBasePin& input = owner_.input();
    if (!input.IsConnected() && owner_.GetFilterGraph()) {
        owner_.GetFilterGraph()->ConnectDirect(upstream, &input, &type);
    }
}
