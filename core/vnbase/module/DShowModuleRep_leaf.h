#pragma once

#include <span>

#include "dsbase/Unknown.h"
#include "vnbase/api/IDShowFactory.h"
#include "vnbase/api/IDShowModuleRep.h"
#include "vnbase/api/ILogUtil.h"

namespace vnbase {

// Counts references as CUnknown does, but is not among the live objects that keep a module from unloading.
class CUnkImplStaticObject : public CAggregatable {
public:
    using CAggregatable::CAggregatable;
};

// The node of a module without children: what a plug-in module hands to the library.
class CDShowModuleRep_leaf : public CImplements<CUnkImplStaticObject, IDShowModuleRep> {
public:
    // `factory` may be null.
    explicit CDShowModuleRep_leaf(IDShowFactoryImpl* factory) : factory_(factory) {}
    ~CDShowModuleRep_leaf() override;

    void getVersion(sModuleVersion* version) override;
    bool canUnload() override;
    bool unloadUnusedChildren() override { return true; }
    bool shutdown(bool force) override;
    void setParent(IDShowModuleRep* parent) override;
    void removeChild(IDShowModuleRep*) override {}
    IDShowModuleRep* getParent() override { return parent_.get(); }
    IUnknown* findInterface(REFIID iid, IDShowModuleRep* exclude) override;
    IUnknown* getInterface(REFIID iid) override { return queryOwnInterface(iid); }
    bool visitModules(IDShowModuleEnum* visitor, IDShowModuleRep* exclude) override;
    bool enumInterfaces(REFIID iid, IDShowModuleEnum* visitor, IDShowModuleRep* exclude) override;

protected:
    // The module's interface of that IID, without a reference, or null.
    virtual IUnknown* queryOwnInterface(REFIID iid);

    // All of them, without references, in a task-allocator array. Without any, `interfaces` is not written.
    virtual uint32_t queryOwnInterfaces(REFIID iid, IUnknown*** interfaces);

    // How many live CBaseObjects the module itself holds.
    virtual uint32_t getOwnObjectCount();

    // Whether the module's live CBaseObjects are all its own: those of each of its bound nodes, when this is
    // one. Unlike canUnload, this leaves errors out.
    bool holdsOnlyItsOwnObjects();

    // Answers queryOwnInterfaces with a copy of `found`.
    static uint32_t listInterfaces(std::span<IUnknown* const> found, IUnknown*** interfaces);

    // Whether a walk that comes from `exclude` goes up from here.
    bool climbs(const IDShowModuleRep* exclude) const { return parent_ && parent_ != exclude; }

private:
    void leaveTree();

    // A module that several copies of the library bind in one process has a node under each of them. The
    // module object, the log target and the count of live objects exist once in the module, so they belong to
    // all of those nodes: this list holds them, the one bound last first.
    void joinBound();
    void leaveBound();
    bool isBound() const;
    static ILogUtil* logTargetOf(CDShowModuleRep_leaf* node);

    // A plain pointer, so that a node can still leave after the module's statics have ended.
    static CDShowModuleRep_leaf* lastBound_;
    CDShowModuleRep_leaf* nextBound_ = nullptr;

    tComPtr<IDShowFactoryImpl> factory_;
    tComPtr<IDShowModuleRep> parent_;
    bool detached_ = false;
};

}  // namespace vnbase
