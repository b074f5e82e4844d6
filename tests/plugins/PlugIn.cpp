#include "vnbase/factory/DShowFactoryImpl.h"
#include "vnbase/factory/FactoryQuery.h"
#include "vnbase/filter/DShowFilter.h"
#include "vnbase/log/Log.h"
#include "vnbase/module/DShowModuleRep_leaf.h"
#include "vnbase/module/ModuleObject.h"

using namespace vnbase;

namespace {

enum class eKind { Good, TooOld, NoEntry, NoNode };
constexpr eKind kKind = eKind::PLUGIN_KIND;

// Outscores the library for the grabber sink, in whose place it makes a wrapper of its own around a filter of
// the library's. For the graph it only ties.
class CFactory final : public CDShowFactoryImpl {
    uint32_t canCreate(const GUID&, const GUID& clsid) override {
        return clsid == CLSID_MediaSampleGrabberSink ? 2 : clsid == CLSID_DShowFilterGraph ? 1 : 0;
    }

    IUnknown* create(const GUID& category, const GUID&, void*) override {
        logText<kLogInformation>("The plug-in makes object ", ++made_, "\n");
        const auto grabber = createInProcessFilter(category, CLSID_MediaSampleGrabber);
        return asUnknown(
            new CDShowFilter(innerInterface<IBaseFilter>(grabber), nullptr, L"From the plug-in"));
    }

    uint32_t made_ = 0;
};

class CNode final : public CDShowModuleRep_leaf {
public:
    CNode() : CDShowModuleRep_leaf(makeObject<CFactory>().get()) {}
    ~CNode() override { SetEnvironmentVariableW(L"MORVANE_PLUGIN_NODE", L"destroyed"); }

    void getVersion(sModuleVersion* version) override {
        *version = kKind == eKind::TooOld ? sModuleVersion{2, 9} : sModuleVersion{4, 0};
    }
};

}  // namespace

extern "C" __declspec(dllexport) IDShowModuleRep* getAdapterModuleRep() {
    if (kKind == eKind::NoNode) {
        return nullptr;
    }
    auto node = makeObject<CNode>();
    setModuleObject(node.get());
    return node.detach();
}
