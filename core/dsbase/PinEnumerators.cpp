/*
 * One template walks either a filter's pins or a pin's media types by index. It keeps no snapshot:
 * each step asks the source again through the matching itemAt, and an empty answer marks the end.
 */
#include "dsbase/PinEnumerators.h"

#include "dsbase/BaseFilter.h"
#include "dsbase/BasePin.h"
#include "win32/Guarded.h"

namespace {

tComPtr<IPin> itemAt(CBaseFilter& filter, int position) {
    return filter.GetPin(position);
}

tMediaTypePtr itemAt(CBasePin& pin, int position) {
    CMediaType type;
    const HRESULT hr = guarded([&] { return pin.GetMediaType(position, &type); });
    // Any result but S_OK ends the walk, success codes included, and so does a lack of memory for
    // the copy.
    return tMediaTypePtr(hr == S_OK ? CreateMediaType(&type) : nullptr);
}

template <class Interface, class Item, class Source>
class CEnumerator final : public CImplements<CUnknown, Interface> {
public:
    static HRESULT create(Source& source, int position, Interface** out) {
        if (!out) {
            return E_POINTER;
        }
        *out = new (std::nothrow) CEnumerator(source, position);
        return *out ? S_OK : E_OUTOFMEMORY;
    }

    HRESULT Next(ULONG wanted, Item** items, ULONG* fetched) override {
        if (!items) {
            return E_POINTER;
        }
        // Without `fetched` a caller could not learn how many of several items it got.
        if (!fetched && wanted > 1) {
            return E_INVALIDARG;
        }
        ULONG count = 0;
        // The position moves only past items handed out: with 2 left and 3 wanted, the caller gets
        // 2 and S_FALSE.
        for (; count < wanted; ++count, ++position_) {
            auto item = itemAt(*source_, position_);
            if (!item) {
                break;
            }
            // The caller now owns the pin reference or the media type block.
            items[count] = item.detach();
        }
        if (fetched) {
            *fetched = count;
        }
        return count == wanted ? S_OK : S_FALSE;
    }

    HRESULT Skip(ULONG count) override {
        for (; count > 0; --count, ++position_) {
            // Landing exactly on the end is still S_OK; only a step beyond it fails.
            if (!itemAt(*source_, position_)) {
                return S_FALSE;
            }
        }
        return S_OK;
    }

    HRESULT Reset() override {
        position_ = 0;
        return S_OK;
    }

    HRESULT Clone(Interface** out) override { return create(*source_, position_, out); }

private:
    CEnumerator(Source& source, int position) noexcept : source_(&source), position_(position) {}

    const tComPtr<Source> source_;
    int position_;
};

}  // namespace

HRESULT createPinEnumerator(CBaseFilter& filter, IEnumPins** out) {
    return CEnumerator<IEnumPins, IPin, CBaseFilter>::create(filter, 0, out);
}

HRESULT createMediaTypeEnumerator(CBasePin& pin, IEnumMediaTypes** out) {
    return CEnumerator<IEnumMediaTypes, AM_MEDIA_TYPE, CBasePin>::create(pin, 0, out);
}
