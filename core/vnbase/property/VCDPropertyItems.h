/*
 * Declares the collection of a device's property items, which adds saving, loading and path lookup
 * to the base collection. The category map is set at construction and only handed out.
 */
#pragma once

#include "vnbase/property/VCDObjectCollection.h"

namespace vnbase {

// The settings of one device.
class CVCDPropertyItems final
    : public CVCDObjectCollection<Morvane::IVCDPropertyItem, Morvane::IVCDPropertyItems> {
public:
    // The map may be null; CategoryMap then answers null.
    explicit CVCDPropertyItems(const tComPtr<Morvane::IVCDCategoryMap>& categoryMap)
        : categoryMap_(categoryMap) {}

    HRESULT Save(BSTR* text) override;
    HRESULT Load(BSTR text) override;
    HRESULT get_Supported(BSTR itemId, VARIANT_BOOL* supported) override;
    // Gives S_FALSE and null when no item has the ID.
    HRESULT FindItem(BSTR itemId, Morvane::IVCDPropertyItem** found) override;
    HRESULT FindElement(BSTR path, Morvane::IVCDPropertyElement** found) override;
    HRESULT FindInterface(BSTR path, Morvane::IVCDPropertyInterface** found) override;
    HRESULT get_CategoryMap(Morvane::IVCDCategoryMap** map) override;

    // Null when there is none.
    tComPtr<Morvane::IVCDPropertyItem> findById(const GUID& id) const;

private:
    // The method `find` of the item's elements resolves the path below the item and fills `found`.
    template <class I>
    HRESULT findBelowItem(BSTR path, I** found, HRESULT (Morvane::IVCDPropertyElements::*find)(BSTR, I**));

    const tComPtr<Morvane::IVCDCategoryMap> categoryMap_;
};

}  // namespace vnbase
