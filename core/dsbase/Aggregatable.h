#pragma once

#include <windows.h>
#include <unknwn.h>

#include <atomic>

// An object's own answers and count, as opposed to those of the object that aggregates it.
struct INonDelegatingUnknown {
    virtual HRESULT NonDelegatingQueryInterface(REFIID iid, void** out) = 0;
    virtual ULONG NonDelegatingAddRef() = 0;
    virtual ULONG NonDelegatingRelease() = 0;
};

// Reference counting with COM aggregation. A new object holds one reference, its creator's. When it has an
// outer object, that reference must be released through nonDelegatingUnknown().
class CAggregatable : public INonDelegatingUnknown {
public:
    explicit CAggregatable(IUnknown* outer = nullptr) noexcept : owner_(outer ? outer : &inner_) {}
    CAggregatable(const CAggregatable&) = delete;
    CAggregatable& operator=(const CAggregatable&) = delete;

    HRESULT NonDelegatingQueryInterface(REFIID iid, void** out) override;
    ULONG NonDelegatingAddRef() override;
    ULONG NonDelegatingRelease() override;
    virtual ~CAggregatable() = default;

    // Where the IUnknown calls of every interface go: the outer object, or else this one.
    IUnknown* GetOwner() const noexcept { return owner_; }
    IUnknown* nonDelegatingUnknown() noexcept { return &inner_; }

    // Adds a reference unless the last one is gone. For holders of an uncounted pointer that the destructor
    // clears under a lock.
    bool tryAddRef() noexcept;

private:
    struct sInnerUnknown final : IUnknown {
        explicit sInnerUnknown(INonDelegatingUnknown& self) noexcept : object(self) {}
        HRESULT QueryInterface(REFIID iid, void** out) override {
            return object.NonDelegatingQueryInterface(iid, out);
        }
        ULONG AddRef() override { return object.NonDelegatingAddRef(); }
        ULONG Release() override { return object.NonDelegatingRelease(); }

        INonDelegatingUnknown& object;
    };

    sInnerUnknown inner_{*this};
    IUnknown* const owner_;
    std::atomic<long> references_ = 1;
};

// Answers a QueryInterface with `face`, adding a reference.
template <class I>
HRESULT GetInterface(I* face, void** out) noexcept {
    if (!out) {
        return E_POINTER;
    }
    face->AddRef();
    *out = face;
    return S_OK;
}
