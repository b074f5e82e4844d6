#include "vnbase/factory/FactoryQuery.h"

#include "dsbase/Unknown.h"
#include "vnbase/module/ModuleObject.h"

namespace vnbase {
namespace {

// Puts one request to each factory that a walk finds. It lives on the stack for the length of that walk.
template <class Request>
class CDShowModuleFactoryEnum final : public CImplements<CUnknown, IDShowModuleEnum> {
public:
    explicit CDShowModuleFactoryEnum(Request& request) : request_(request) {}

    bool onModule(IDShowModuleRep*) override { return false; }
    bool onInterface(REFIID, IUnknown* factory) override {
        return request_(*static_cast<IDShowFactoryImpl*>(factory));
    }

private:
    Request& request_;
};

// False when `request` stopped the walk.
template <class Request>
bool forEachFactory(Request request) {
    IDShowModuleRep* tree = getModuleObject();
    CDShowModuleFactoryEnum<Request> visitor(request);
    return !tree || tree->enumInterfaces(iidOf<IDShowFactoryImpl>(), &visitor, nullptr);
}

tComPtr<IDShowFactoryImpl> findBestFactory(IDShowFactoryObjectInfo* info, const GUID& category,
                                           const GUID& clsid) {
    tComPtr<IDShowFactoryImpl> best;
    uint32_t bestScore = 0;
    forEachFactory([&](IDShowFactoryImpl& factory) {
        if (const uint32_t score = factory.canCreateObject(info, category, clsid); score > bestScore) {
            bestScore = score;
            best = &factory;
        }
        return true;
    });
    return best;
}

class CDShowFactoryQuery final : public IDShowFactoryQuery {
public:
    HRESULT QueryInterface(REFIID iid, void** out) override {
        return iid == IID_IUnknown || iid == iidOf<IDShowFactoryQuery>() ? GetInterface(this, out)
                                                                         : E_NOINTERFACE;
    }
    ULONG AddRef() override { return 1; }
    ULONG Release() override { return 1; }

    ITypeInfo* getTypeInfo(const GUID& iid) override {
        ITypeInfo* found = nullptr;
        forEachFactory([&](IDShowFactoryImpl& factory) {
            found = factory.getTypeInfo(iid);
            return found == nullptr;
        });
        return found;
    }

    IUnknown* getObjectItf(IDShowFactoryObjectInfo* info, const GUID& category, const GUID& clsid,
                           void* extra) override {
        const auto factory = findBestFactory(info, category, clsid);
        return factory ? factory->createObject(info, category, clsid, extra) : nullptr;
    }

    IUnknown* getObjectItfAddData(IDShowFactoryObjectInfo* info, const GUID& category, const GUID& clsid,
                                  void* extra, IUnknown** addData, int32_t count) override {
        const auto factory = findBestFactory(info, category, clsid);
        return factory ? factory->createObjectAddData(info, category, clsid, extra, addData, count) : nullptr;
    }

    bool enumObjects(const GUID& category, const GUID& subCategory, IDShowFactoryEnumCB* callback) override {
        return !callback || forEachFactory([&](IDShowFactoryImpl& factory) {
            return factory.enumObjects(category, subCategory, callback);
        });
    }
};

}  // namespace

IDShowFactoryQuery& getFactoryQuery() {
    static constinit CDShowFactoryQuery query;
    return query;
}

tComPtr<IDShowFilter> createInProcessFilter(const GUID& category, const GUID& clsid) {
    return queryInterface<IDShowFilter>(
        adopt(getFactoryQuery().getObjectItf(nullptr, category, clsid, nullptr)));
}

}  // namespace vnbase
