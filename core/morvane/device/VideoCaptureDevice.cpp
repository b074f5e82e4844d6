#include "morvane/device/VideoCaptureDevice.h"

#include <array>
#include <new>

#include "vnbase/api/IVCDProperty.h"
#include "vnbase/factory/FactoryQuery.h"
#include "vnbase/filter/DShowFilter.h"
#include "vnbase/module/ModuleObject.h"

using namespace vnbase;

namespace morvane_dll {
namespace {

// Through the factory query, so that a plug-in module can supply its own.
template <class Helper, class... Parts>
tComPtr<IUnknown> createHelper(const tComPtr<Parts>&... parts) {
    std::array<IUnknown*, sizeof...(parts)> addData{parts.get()...};
    return adopt(getFactoryQuery().getObjectItfAddData(nullptr, CATEGORY_DeviceHelper, iidOf<Helper>(),
                                                       nullptr, addData.data(), addData.size()));
}

tComPtr<IVCDCategoryIDMap> findCategoryMap() {
    IDShowModuleRep* module = getModuleObject();
    if (!module) {
        return nullptr;
    }
    if (IUnknown* own = module->getInterface(iidOf<IVCDCategoryIDMap>())) {
        return static_cast<IVCDCategoryIDMap*>(own);
    }
    IUnknown* other = module->findInterface(iidOf<IVCDCategoryIDMap>(), nullptr);
    if (!other) {
        return nullptr;
    }
    // A map answers no copy only for lack of memory.
    auto copy = adopt(static_cast<IVCDCategoryIDMap*>(other)->clone());
    if (!copy) {
        throw std::bad_alloc();
    }
    return copy;
}

}  // namespace

IUnknown* CVideoCaptureDevice::CreateInstance(IDShowFactoryObjectInfo* info) {
    return asUnknown(new CVideoCaptureDevice(info));
}

CVideoCaptureDevice::CVideoCaptureDevice(IDShowFactoryObjectInfo* info)
    : device_(makeObject<CDShowFilter>(info)) {
    try {
        if (device_->getInputPinCount() > 0) {
            crossbar_ =
                queryInterface<IDShowFilter>(createHelper<IDShowCrossbar>(adopt(device_->getInputPin_(0))));
        }
    } catch (const std::bad_alloc&) {
        // Lack of memory says nothing of the device: a device without its crossbar would be a different one.
        throw;
    } catch (...) {
        // The device still delivers whatever its input is routed to.
    }
}

HRESULT CVideoCaptureDevice::releaseVideoControl() {
    videoControlPin_.reset();
    videoControl_.releaseInterface();
    return S_OK;
}

Morvane::IVCDPropertyItems* CVideoCaptureDevice::getVCDPropertyItems() {
    const auto map = findCategoryMap();
    return map ? map->createItems(this) : nullptr;
}

std::optional<uint32_t> CVideoCaptureDevice::chooseOutputPin(const GUID& pinCategory) {
    const uint32_t count = getOutputPinCount();
    for (uint32_t index = 0; index < count; ++index) {
        const auto pin = adopt(getOutputPin_(index));
        if (pin && pin->hasKsPropertySet() && pin->getCategory() == pinCategory) {
            return index;
        }
    }
    return count > 0 && pinCategory == PIN_CATEGORY_CAPTURE ? std::optional(0U) : std::nullopt;
}

IVideoControl* CVideoCaptureDevice::getVideoControl(const GUID& pinCategory) {
    const auto index = chooseOutputPin(pinCategory);
    if (!index) {
        return nullptr;
    }
    if (index != videoControlPin_) {
        const tComPtr<IDShowFilter> chain(this);
        videoControl_ =
            queryInterface<IVideoControl>(createHelper<IVideoControl>(chain, adopt(getOutputPin_(*index))));
        videoControlPin_ = index;
    }
    return videoControl_.share();
}

void CVideoCaptureDevice::addToGraph(IDShowFilterGraph* graph) {
    if (!graph) {
        return;
    }
    // The chain is not told when a sink disconnects from it or when its graph is destroyed, but its members
    // lost their connection when they left that graph.
    if (!isInGraph()) {
        markDisconnected();
    }
    if (crossbar_) {
        crossbar_->addToGraph(graph);
    }
    try {
        device_->addToGraph(graph);
    } catch (...) {
        // A device that is refused takes its crossbar out again.
        if (crossbar_) {
            crossbar_->removeFromGraph();
        }
        throw;
    }
}

void CVideoCaptureDevice::removeFromGraph() {
    if (crossbar_) {
        crossbar_->removeFromGraph();
    }
    device_->removeFromGraph();
}

IUnknown* CVideoCaptureDevice::getInterface(REFIID iid) {
    for (IDShowFilter* member : {device_.get(), crossbar_.get()}) {
        if (!member) {
            continue;
        }
        if (IUnknown* ofFilter = member->getInterface(iid)) {
            return ofFilter;
        }
        if (IUnknown* ofWrapper = queryByIid(*member, iid)) {
            return ofWrapper;
        }
    }
    return nullptr;
}

void CVideoCaptureDevice::connectInternal() {
    if (crossbar_) {
        connectMembers(*crossbar_, *device_);
    }
}

void CVideoCaptureDevice::disconnectInternal() {
    if (const auto output = crossbar_ ? adopt(crossbar_->getOutputPin_(0)) : nullptr) {
        output->disconnect();
    }
}

}  // namespace morvane_dll
