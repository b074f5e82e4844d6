/* A plug-in module in plain C, with a node of its own making that is a static object. When its file is
 * detached it takes the node out of the tree by itself; any call that reaches the node after that ends the
 * process with exit code 3, a fault that would otherwise pass unseen inside DllMain. */

#include <stdbool.h>
#include <stdint.h>
#include <windows.h>
#include <unknwn.h>

typedef struct sNode sNode;
typedef struct sVisitor sVisitor;

/* The slots of the module-tree node, in their order. */
typedef struct {
    /* Callers reach a slot by its position alone, so adding, removing or moving one would send
       calls to the wrong function. */
    HRESULT(STDMETHODCALLTYPE* QueryInterface)(sNode*, REFIID, void**);
    ULONG(STDMETHODCALLTYPE* AddRef)(sNode*);
    ULONG(STDMETHODCALLTYPE* Release)(sNode*);
    void (*getVersion)(sNode*, uint32_t*);
    bool (*canUnload)(sNode*);
    bool (*unloadUnusedChildren)(sNode*);
    bool (*shutdown)(sNode*, bool);
    void (*setParent)(sNode*, sNode*);
    void (*removeChild)(sNode*, sNode*);
    sNode* (*getParent)(sNode*);
    IUnknown* (*findInterface)(sNode*, REFIID, sNode*);
    IUnknown* (*getInterface)(sNode*, REFIID);
    bool (*visitModules)(sNode*, sVisitor*, sNode*);
    bool (*enumInterfaces)(sNode*, REFIID, sVisitor*, sNode*);
} sNodeSlots;

struct sNode {
    const sNodeSlots* slots;
};

typedef struct {
    HRESULT(STDMETHODCALLTYPE* QueryInterface)(sVisitor*, REFIID, void**);
    ULONG(STDMETHODCALLTYPE* AddRef)(sVisitor*);
    ULONG(STDMETHODCALLTYPE* Release)(sVisitor*);
    bool (*onModule)(sVisitor*, sNode*);
} sVisitorSlots;

struct sVisitor {
    const sVisitorSlots* slots;
};

static const IID kNodeIid = {0x5B25A5D5, 0xE09E, 0x4BA9, {0xBE, 0x10, 0xC3, 0xFC, 0x5B, 0x61, 0x82, 0xB1}};

/* Zeroed at load: it has no slots until `getAdapterModuleRep` fills them in, so that must come
   before any call on the node. */
static sNode node;
static sNode* parent;
static LONG references = 1; /* the module's own, never given away */
static bool gone;

/* Called first in each slot function, before any state is touched. */
static void check(void) {
    if (gone) {
        TerminateProcess(GetCurrentProcess(), 3);
    }
}

static HRESULT STDMETHODCALLTYPE queryInterface(sNode* self, REFIID iid, void** out) {
    check();
    if (!out) {
        return E_POINTER;
    }
    if (IsEqualIID(iid, &IID_IUnknown) || IsEqualIID(iid, &kNodeIid)) {
        *out = self;
        InterlockedIncrement(&references);
        return S_OK;
    }
    *out = NULL;
    return E_NOINTERFACE;
}

static ULONG STDMETHODCALLTYPE addRef(sNode* self) {
    (void)self;
    check();
    return (ULONG)InterlockedIncrement(&references);
}

/* Only counts. The node is static, so nothing is freed, whatever the count falls to. */
static ULONG STDMETHODCALLTYPE release(sNode* self) {
    (void)self;
    check();
    return (ULONG)InterlockedDecrement(&references);
}

/* Writes two values in a row, so the caller must offer room for both. */
static void getVersion(sNode* self, uint32_t* version) {
    (void)self;
    check();
    if (version) {
        version[0] = 3;
        version[1] = 0;
    }
}

static bool canUnload(sNode* self) {
    (void)self;
    check();
    return true;
}

static bool noChildren(sNode* self) {
    (void)self;
    check();
    return true;
}

/* Clears `parent` before calling out, so that a call coming back into this node finds it already
   detached and cannot leave twice. The Release pays back the reference taken in `setParent` and
   comes last, as it may destroy the old parent. Without a parent nothing happens. */
static void leaveParent(void) {
    if (parent) {
        sNode* const old = parent;
        parent = NULL;
        old->slots->removeChild(old, &node);
        old->slots->Release(old);
    }
}

static bool shutdown(sNode* self, bool force) {
    (void)self;
    (void)force;
    check();
    leaveParent();
    return true;
}

/* Takes the new reference before dropping the old one: if both are the same node, its count never
   dips to zero in between. The assignment must follow `leaveParent`, which sets `parent` to null. */
static void setParent(sNode* self, sNode* newParent) {
    (void)self;
    check();
    if (newParent) {
        newParent->slots->AddRef(newParent);
    }
    leaveParent();
    parent = newParent;
}

static void removeChild(sNode* self, sNode* child) {
    (void)self;
    (void)child;
    check();
}

static sNode* getParent(sNode* self) {
    (void)self;
    check();
    return parent;
}

/* This node knows no interfaces of its own and only asks upwards, naming itself as the one to
   exclude. If the parent is itself excluded, the search ends here with null. */
static IUnknown* findInterface(sNode* self, REFIID iid, sNode* exclude) {
    check();
    return parent && parent != exclude ? parent->slots->findInterface(parent, iid, self) : NULL;
}

static IUnknown* getInterface(sNode* self, REFIID iid) {
    (void)self;
    (void)iid;
    check();
    return NULL;
}

/* Reports this node only if there is no parent or the parent is excluded; otherwise the whole
   visit is left to the parent. */
static bool visitModules(sNode* self, sVisitor* visitor, sNode* exclude) {
    check();
    if (parent && parent != exclude) {
        return parent->slots->visitModules(parent, visitor, exclude);
    }
    return visitor->slots->onModule(visitor, self);
}

static bool enumInterfaces(sNode* self, REFIID iid, sVisitor* visitor, sNode* exclude) {
    (void)self;
    check();
    return parent && parent != exclude ? parent->slots->enumInterfaces(parent, iid, visitor, exclude) : true;
}

/* Filled by position, so the order must match `sNodeSlots`; `noChildren` serves as
   `unloadUnusedChildren`. */
static const sNodeSlots kSlots = {queryInterface, addRef,      release,   getVersion,    canUnload,
                                  noChildren,     shutdown,    setParent, removeChild,   getParent,
                                  findInterface,  getInterface, visitModules, enumInterfaces};

/* The added reference belongs to the caller: the count goes from 1 to 2 on the first call. Later
   calls return the same node. */
__declspec(dllexport) sNode* getAdapterModuleRep(void) {
    node.slots = &kSlots;
    InterlockedIncrement(&references);
    return &node;
}

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, void* reserved) {
    (void)instance;
    (void)reserved;
    if (reason == DLL_PROCESS_DETACH) {
        /* Must run before `gone` is set, because the parent may call back into the node while
           letting it go, and `check` would then end the process. */
        leaveParent();
        gone = true;
    }
    return TRUE;
}
