/*
 * Declares a string collection whose copies share the text but not the list: the entries are
 * pointers to constant strings, so a copy duplicates only pointers, and a later add to one
 * collection doesn't show in the other.
 */
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "vnbase/api/IVCDProperty.h"
#include "vnbase/automation/DispatchImpl.h"

namespace vnbase {

class CBSTRCollection final : public CAutomationObject<Morvane::IBSTRCollection> {
public:
    CBSTRCollection() = default;
    // The base is constructed afresh rather than copied, so only the strings carry over.
    CBSTRCollection(const CBSTRCollection& other) : CAutomationObject(), strings_(other.strings_) {}

    // Null is an entry too, which Item can't hand out.
    void add(const wchar_t* text);

    HRESULT get__NewEnum(IUnknown** enumerator) override;
    HRESULT get_Item(long index, BSTR* text) override;
    HRESULT get_Count(long* count) override;
    HRESULT FindItem(BSTR text, long* index) override;

private:
    std::vector<std::shared_ptr<const std::wstring>> strings_;
};

}  // namespace vnbase
