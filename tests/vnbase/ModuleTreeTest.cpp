/*
 * Builds a small tree of modules, a root with two children, and checks how walks, lookups and
 * shutdown move through it. The test node counts the calls that reach it and hands walks on to the
 * base class, so the counters show which nodes took part. A visitor collects the objects met and
 * can end a walk early.
 */
#include "tests/support/LibraryTest.h"
#include "vnbase/module/DShowModuleRep_root.h"

using namespace vnbase;

namespace {

// Offers itself under the IID of its interface, and a secret only when it is told to.
class CNode final : public CDShowModuleRep_root {
public:
    // The link is made by hand in both directions: a walk started at a child needs the way up, and
    // one from the root needs the list of children.
    explicit CNode(CNode* parent = nullptr) : CDShowModuleRep_root(nullptr) {
        if (parent) {
            setParent(parent);
            parent->addChild(this);
        }
    }
    bool canUnload() override { return !busy; }
    bool visitModules(IDShowModuleEnum* visitor, IDShowModuleRep* exclude) override {
        ++walks;
        return CDShowModuleRep_root::visitModules(visitor, exclude);
    }
    bool enumInterfaces(REFIID iid, IDShowModuleEnum* visitor, IDShowModuleRep* exclude) override {
        ++walks;
        return CDShowModuleRep_root::enumInterfaces(iid, visitor, exclude);
    }

    bool busy = false;
    int walks = 0;
    bool hasSecret = false;
    int questions = 0;
    std::vector<IDShowModuleRep*> unloaded;

private:
    // The condition groups as own IID || (IID_IPersist && hasSecret). Refused questions are
    // counted too.
    IUnknown* queryOwnInterface(REFIID iid) override {
        ++questions;
        return iid == iidOf<IDShowModuleRep>() || (iid == IID_IPersist && hasSecret) ? this : nullptr;
    }
    void unloadModule(IDShowModuleRep* child) override { unloaded.push_back(child); }
};

struct sVisitor final : CImplements<CUnknown, IDShowModuleEnum> {
    // Both kinds of walk end up in seen. With a limit of 2 the second object gives 2 < 2, so the
    // visitor answers false and the walk has to stop there.
    bool onModule(IDShowModuleRep* module) override { return onInterface(GUID_NULL, module); }
    bool onInterface(REFIID, IUnknown* object) override {
        seen.push_back(object);
        return seen.size() < limit;
    }
    std::vector<IUnknown*> seen;
    size_t limit = 99;
};

class ModuleTree : public testing::Test {
protected:
    // Forced, because a test may leave a node busy. A test may also have shut the root down
    // itself, so shutdown() has to bear a second call.
    ~ModuleTree() override { root->shutdown(true); }

    const tComPtr<CNode> root = makeObject<CNode>();
    const tComPtr<CNode> first = makeObject<CNode>(root.get());
    const tComPtr<CNode> second = makeObject<CNode>(root.get());
};

TEST_F(ModuleTree, AWalkFromAnyNodeMeetsEveryNodeOnceFromTheTop) {
    const std::vector<IUnknown*> all{root.get(), first.get(), second.get()};
    for (const auto& start : {root, first, second}) {
        sVisitor modules, interfaces, impatient;
        impatient.limit = 2;
        EXPECT_TRUE(start->visitModules(&modules, nullptr));
        EXPECT_TRUE(start->enumInterfaces(iidOf<IDShowModuleRep>(), &interfaces, nullptr));
        EXPECT_FALSE(start->enumInterfaces(iidOf<IDShowModuleRep>(), &impatient, nullptr));
        EXPECT_EQ(modules.seen, all);
        EXPECT_EQ(interfaces.seen, all);
        EXPECT_EQ(impatient.seen.size(), 2U);
    }
}

TEST_F(ModuleTree, AWalkWithoutAVisitorGoesNowhereAndAnswersTrue) {
    const std::function<bool(IDShowModuleRep&)> walks[] = {
        [](IDShowModuleRep& start) { return start.visitModules(nullptr, nullptr); },
        [](IDShowModuleRep& start) {
            return start.enumInterfaces(iidOf<IDShowModuleRep>(), nullptr, nullptr);
        },
    };
    for (const auto& walk : walks) {
        for (const auto& start : {root, first, second}) {
            root->walks = first->walks = second->walks = root->questions = first->questions =
                second->questions = 0;
            EXPECT_TRUE(walk(*start));
            // One walk in total, and that one at the start node, means that nothing was passed on
            // to a neighbour.
            EXPECT_EQ(std::tuple(root->walks + first->walks + second->walks, start->walks), std::tuple(1, 1));
            EXPECT_EQ(root->questions + first->questions + second->questions, 0);
        }
    }
}

TEST_F(ModuleTree, ALookupCrossesToASiblingAndAsksNobodyTwice) {
    root->questions = first->questions = second->questions = 0;
    // Root lists first among its children, so the way back down has to leave out the node that the
    // question came from.
    EXPECT_EQ(first->findInterface(IID_IPersist, nullptr), nullptr);
    EXPECT_EQ(std::tuple(root->questions, first->questions, second->questions), std::tuple(1, 1, 1));

    second->hasSecret = true;
    // Unlike findInterface(), getInterface() doesn't reach the sibling that now has the secret.
    EXPECT_EQ(first->getInterface(IID_IPersist), nullptr);
    EXPECT_EQ(first->findInterface(IID_IPersist, nullptr), second.get());
}

TEST_F(ModuleTree, ABusyChildStaysWhileTheOthersGoUnlessForced) {
    second->busy = true;
    EXPECT_FALSE(root->shutdown(false));
    EXPECT_EQ(root->unloaded, std::vector<IDShowModuleRep*>{first.get()});
    EXPECT_EQ(first->getParent(), nullptr);
    EXPECT_EQ(second->getParent(), root.get());

    // Second is still busy, and force overrides that. The list still begins with first from the
    // earlier call, hence back().
    EXPECT_TRUE(root->shutdown(true));
    EXPECT_EQ(root->unloaded.back(), second.get());
}

}  // namespace
