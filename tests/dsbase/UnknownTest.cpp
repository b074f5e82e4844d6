/*
 * Checks COM aggregation: an outer object hands out an interface of an inner one, and the two must
 * look like one object with one reference count. The inner object gets the outer as its owner, so
 * a reference to either keeps both alive.
 */
#include "tests/support/LibraryTest.h"

namespace {

class CInner final : public CImplements<CUnknown, IPersist> {
public:
    using CImplements::CImplements;
    HRESULT GetClassID(CLSID*) override { return S_OK; }
};

class COuter final : public CImplements<CUnknown, IAMFilterMiscFlags> {
public:
    // As many a destructor does, this one takes a reference on its own object and drops it.
    ~COuter() override {
        // The query goes to inner_, which still exists here because members are destroyed after
        // this body.
        EXPECT_TRUE(queryInterface<IPersist>(GetOwner()));
        EXPECT_FALSE(tryAddRef());
    }
    ULONG GetMiscFlags() override { return 0; }
    HRESULT NonDelegatingQueryInterface(REFIID iid, void** out) override {
        return iid == IID_IPersist ? inner_->QueryInterface(iid, out)
                                   : CImplements::NonDelegatingQueryInterface(iid, out);
    }

private:
    const tComPtr<IUnknown> inner_ = adopt(asUnknown(new CInner(GetOwner())));
};

using Unknown = CIsolatedTest;

TEST_F(Unknown, AnAggregateHasOneIdentityAndOneLife) {
    auto outer = makeObject<COuter>();
    auto inner = queryInterface<IPersist>(outer);
    ASSERT_TRUE(inner);
    EXPECT_EQ(queryInterface<IUnknown>(inner), queryInterface<IUnknown>(outer));
    EXPECT_FALSE(queryInterface<IPin>(inner));
    EXPECT_EQ(inner->QueryInterface(IID_IUnknown, nullptr), E_POINTER);

    outer.releaseInterface();
    // The one IPersist reference left counts on the outer object, so outer and inner both survive:
    // two objects.
    EXPECT_EQ(CBaseObject::ObjectsActive(), 2);
    EXPECT_TRUE(queryInterface<IAMFilterMiscFlags>(inner));
    inner.releaseInterface();
    EXPECT_EQ(CBaseObject::ObjectsActive(), 0);
}

}  // namespace
