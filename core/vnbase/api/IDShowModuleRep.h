#pragma once

#include "vnbase/api/Guid.h"

namespace vnbase {

struct IDShowModuleRep;

struct sModuleVersion {
    uint32_t major;
    uint32_t minor;
};

// The visitor of a walk over the module tree. Answering false stops the walk.
struct IDShowModuleEnum : IUnknown {
    virtual bool onModule(IDShowModuleRep* module) = 0;
    // `object` already is the interface that `iid` names.
    virtual bool onInterface(REFIID iid, IUnknown* object) = 0;
};

// One node of the module tree: the library at the root, each bound plug-in module below it. The tree changes
// only inside InitMorvane and ShutDownMorvane; between them any thread may walk it. No pointer returned here
// carries a reference. `exclude` is the neighbour that must not be asked again; callers pass null.
struct IDShowModuleRep : IUnknown {
    virtual void getVersion(sModuleVersion* version) = 0;
    // Whether none of the module's objects is alive but those that it holds itself.
    virtual bool canUnload() = 0;
    // Unloads the children that agree, and answers whether none is left.
    virtual bool unloadUnusedChildren() = 0;
    // Leaves the tree. Without force it refuses while this module or a child can't unload.
    virtual bool shutdown(bool force) = 0;
    // Joins the tree, and from then on logs into the log found there.
    virtual void setParent(IDShowModuleRep* parent) = 0;
    virtual void removeChild(IDShowModuleRep* child) = 0;
    virtual IDShowModuleRep* getParent() = 0;
    // The interface as this or any other module offers it, or null.
    virtual IUnknown* findInterface(REFIID iid, IDShowModuleRep* exclude) = 0;
    // The interface as this module offers it, or null.
    virtual IUnknown* getInterface(REFIID iid) = 0;
    // Both walks cover the whole tree from its root, and answer false when the visitor stopped them. Without
    // a visitor they ask no module and answer true.
    virtual bool visitModules(IDShowModuleEnum* visitor, IDShowModuleRep* exclude) = 0;
    virtual bool enumInterfaces(REFIID iid, IDShowModuleEnum* visitor, IDShowModuleRep* exclude) = 0;
};

// What a plug-in module exports as "getAdapterModuleRep": its node with one reference, or null.
using tGetAdapterModuleRep = IDShowModuleRep* (*)();

}  // namespace vnbase

VN_DECLARE_IID(vnbase::IDShowModuleEnum, "{BB95E304-86A4-4718-B790-C366E1B5749E}")
VN_DECLARE_IID(vnbase::IDShowModuleRep, "{5B25A5D5-E09E-4BA9-BE10-C3FC5B6182B1}")
