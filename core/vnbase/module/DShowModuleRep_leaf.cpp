#include "vnbase/module/DShowModuleRep_leaf.h"

#include <algorithm>

#include "vnbase/error/DShowError.h"
#include "vnbase/log/Log.h"
#include "vnbase/module/ModuleObject.h"
#include "win32/Owned.h"

namespace vnbase {

constinit CDShowModuleRep_leaf* CDShowModuleRep_leaf::lastBound_ = nullptr;

CDShowModuleRep_leaf::~CDShowModuleRep_leaf() {
    if (!detached_) {
        leaveTree();
    }
    // Only a node that its module keeps as a static object can get here while it is held.
    forgetModuleObject(this);
    if (haveStaticsEnded()) {
        // A factory that joins its threads or takes its locks would never finish now; the process is ending
        // and takes the factory with it.
        static_cast<void>(factory_.detach());
    }
}

void CDShowModuleRep_leaf::getVersion(sModuleVersion* version) {
    if (version) {
        *version = {3, 1};
    }
}

bool CDShowModuleRep_leaf::canUnload() {
    return holdsOnlyItsOwnObjects() && CDShowError::countLive() == 0;
}

bool CDShowModuleRep_leaf::holdsOnlyItsOwnObjects() {
    if (!isBound()) {
        return std::cmp_equal(CBaseObject::ObjectsActive(), getOwnObjectCount());
    }
    uint32_t own = 0;
    for (CDShowModuleRep_leaf* node = lastBound_; node; node = node->nextBound_) {
        own += node->getOwnObjectCount();
    }
    return std::cmp_equal(CBaseObject::ObjectsActive(), own);
}

bool CDShowModuleRep_leaf::shutdown(bool force) {
    if (!force && !canUnload()) {
        return false;
    }
    const bool leavesParent = parent_ != nullptr;
    leaveTree();
    if (!leavesParent) {
        return true;
    }
    if (lastBound_ && getModuleObject() == this) {
        // Another copy of the library binds this module too: the module's own requests go through its tree
        // from now on.
        setModuleObject(lastBound_);
    } else {
        // A plug-in module keeps its own node for the factory query. It lets it go here, so that the node and
        // its factory end now, with the module's code loaded and no loader lock held, rather than with the
        // module's statics when its file is freed.
        releaseModuleObject(this);
    }
    return true;
}

void CDShowModuleRep_leaf::leaveTree() {
    leaveBound();
    setLogTarget(logTargetOf(lastBound_));
    if (parent_) {
        parent_->removeChild(this);
        parent_.releaseInterface();
    }
    detached_ = true;
}

void CDShowModuleRep_leaf::setParent(IDShowModuleRep* parent) {
    parent_ = parent;
    if (parent) {
        joinBound();
    } else {
        leaveBound();
    }
    setLogTarget(logTargetOf(parent || !lastBound_ ? this : lastBound_));
}

ILogUtil* CDShowModuleRep_leaf::logTargetOf(CDShowModuleRep_leaf* node) {
    return node ? static_cast<ILogUtil*>(node->findInterface(iidOf<ILogUtil>(), nullptr)) : nullptr;
}

void CDShowModuleRep_leaf::joinBound() {
    if (!isBound()) {
        nextBound_ = std::exchange(lastBound_, this);
    }
}

void CDShowModuleRep_leaf::leaveBound() {
    for (CDShowModuleRep_leaf** link = &lastBound_; *link; link = &(*link)->nextBound_) {
        if (*link == this) {
            *link = std::exchange(nextBound_, nullptr);
            return;
        }
    }
}

bool CDShowModuleRep_leaf::isBound() const {
    for (const CDShowModuleRep_leaf* node = lastBound_; node; node = node->nextBound_) {
        if (node == this) {
            return true;
        }
    }
    return false;
}

IUnknown* CDShowModuleRep_leaf::findInterface(REFIID iid, IDShowModuleRep* exclude) {
    if (IUnknown* own = getInterface(iid)) {
        return own;
    }
    return climbs(exclude) ? parent_->findInterface(iid, this) : nullptr;
}

bool CDShowModuleRep_leaf::visitModules(IDShowModuleEnum* visitor, IDShowModuleRep* exclude) {
    if (!visitor) {
        return true;
    }
    return climbs(exclude) ? parent_->visitModules(visitor, exclude) : visitor->onModule(this);
}

bool CDShowModuleRep_leaf::enumInterfaces(REFIID iid, IDShowModuleEnum* visitor, IDShowModuleRep* exclude) {
    if (!visitor) {
        return true;
    }
    if (climbs(exclude)) {
        return parent_->enumInterfaces(iid, visitor, exclude);
    }
    tTaskMem<IUnknown*> interfaces;
    const uint32_t count = queryOwnInterfaces(iid, interfaces.put());
    return std::ranges::all_of(std::span(interfaces.get(), count),
                               [&](IUnknown* object) { return visitor->onInterface(iid, object); });
}

IUnknown* CDShowModuleRep_leaf::queryOwnInterface(REFIID iid) {
    return iid == iidOf<IDShowFactoryImpl>() ? factory_.get() : nullptr;
}

uint32_t CDShowModuleRep_leaf::queryOwnInterfaces(REFIID iid, IUnknown*** interfaces) {
    IUnknown* const own = queryOwnInterface(iid);
    return own ? listInterfaces({&own, 1}, interfaces) : 0;
}

uint32_t CDShowModuleRep_leaf::listInterfaces(std::span<IUnknown* const> found, IUnknown*** interfaces) {
    auto array = allocateTaskMem<IUnknown*>(found.size());
    if (!array) {
        throw std::bad_alloc();
    }
    std::ranges::copy(found, array.get());
    *interfaces = array.detach();
    return static_cast<uint32_t>(found.size());
}

uint32_t CDShowModuleRep_leaf::getOwnObjectCount() {
    return factory_ ? 1 : 0;
}

}  // namespace vnbase
