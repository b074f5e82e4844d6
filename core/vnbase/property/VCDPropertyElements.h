#pragma once

#include "vnbase/property/VCDObjectCollection.h"

namespace vnbase {

// The elements of one item. A path is "element ID or name[:interface ID]".
class CVCDPropertyElements final
    : public CVCDObjectCollection<Morvane::IVCDPropertyElement, Morvane::IVCDPropertyElements> {
public:
    HRESULT FindElement(BSTR path, Morvane::IVCDPropertyElement** found) override;
    HRESULT FindInterface(BSTR path, Morvane::IVCDPropertyInterface** found) override;

    // Null when there is none.
    tComPtr<Morvane::IVCDPropertyElement> findById(const GUID& id) const;

private:
    tComPtr<Morvane::IVCDPropertyElement> findByIdOrName(const std::wstring& text) const;
};

}  // namespace vnbase
