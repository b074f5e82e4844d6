/*
 * Each IKsPropertySet query is answered by searching the model's published list at that moment, so
 * a test can change the list after the filter exists. The constructor only adds a factory to the
 * camera's parts, and each part that it makes refers to the model and the camera's faults without
 * owning them, so both must outlive the part.
 */
#include "rig/VendorProperties.h"

#include <algorithm>

#include "win32/Guarded.h"

namespace rig {
namespace {

class CVendorPropertiesPart final : public CImplements<CUnknown, IKsPropertySet> {
public:
    CVendorPropertiesPart(IUnknown* outer, CVendorProperties& model, CFaults& faults)
        : CImplements(outer), model_(model), faults_(faults) {}

    HRESULT Set(REFGUID, DWORD, void*, DWORD, void*, DWORD) override { return E_NOTIMPL; }

    HRESULT Get(REFGUID set, DWORD id, void*, DWORD, void* data, DWORD size, DWORD* returned) override {
        return faults_.run("IKsPropertySet::Get", [&] {
            const auto* block = find(set, id);
            // The caller gets the whole block or nothing: a block of 4 bytes with room for 3 is
            // refused with the same code as an unknown property.
            if (!block || block->size() > size) {
                return E_PROP_ID_UNSUPPORTED;
            }
            std::ranges::copy(*block, static_cast<BYTE*>(data));
            return storeResult(returned, block->size());
        });
    }

    HRESULT QuerySupported(REFGUID set, DWORD id, DWORD* support) override {
        return faults_.run("IKsPropertySet::QuerySupported", [&] {
            return find(set, id) ? storeResult(support, KSPROPERTY_SUPPORT_GET) : E_PROP_ID_UNSUPPORTED;
        });
    }

private:
    const std::vector<BYTE>* find(const GUID& set, DWORD id) const {
        const auto found =
            std::ranges::find_if(model_.published, [&](const auto& p) { return p.set == set && p.id == id; });
        return found != model_.published.end() ? &found->block : nullptr;
    }

    CVendorProperties& model_;
    CFaults& faults_;
};

}  // namespace

CVendorProperties::CVendorProperties(CCamera& camera) {
    camera.parts.push_back([this, &camera](IUnknown* outer) {
        return asUnknown(new CVendorPropertiesPart(outer, *this, camera.faults));
    });
}

}  // namespace rig
