/*
 * Puts a wrapper in the place of the system's filter graph manager. The wrapper answers
 * statistics, persistence, graph configuration and the graph interfaces itself, and passes queries
 * for others to a real manager that it aggregates, so clients see one object. Most graph calls are
 * forwarded unchanged, while RemoveFilter looks at the state first. What tests script or inspect
 * lives in the CGraphManager, which must outlive the graphs made from it.
 */
#include "rig/GraphManager.h"

#include <algorithm>

#include "win32/Guarded.h"

namespace rig {
namespace {

class CExtendedGraph final
    : public CImplements<CUnknown, IAMStats, IPersistStream, IGraphConfig, IFilterGraph2> {
public:
    // The other class of the same manager, since the usual one now leads back here.
    explicit CExtendedGraph(CGraphManager& model) : model_(model) {
        // Passing the owner aggregates the manager: its interfaces then count on and query through
        // this object. COM demands IID_IUnknown for that, and the pointer received is the inner
        // object's own IUnknown. If creation fails manager_ stays null, and the wrapper still
        // answers for its own interfaces.
        CoCreateInstance(CLSID_FilterGraphNoThread, GetOwner(), CLSCTX_INPROC_SERVER, IID_IUnknown,
                         manager_.putVoid());
    }

    HRESULT NonDelegatingQueryInterface(REFIID iid, void** out) override {
        // Tested first, so a withheld interface is hidden whether the wrapper or the inner manager
        // would supply it. Queries made on manager_ directly, as in RemoveFilter, are not
        // affected.
        if (std::ranges::count(model_.withheld, iid) > 0) {
            *out = nullptr;
            return E_NOINTERFACE;
        }
        if (iid == IID_IPersist) {
            return GetInterface<IPersistStream>(this, out);
        }
        // These bases of IFilterGraph2 are mapped by hand. If they reached the inner manager, a
        // client that holds IGraphBuilder would bypass the RemoveFilter below.
        if (iid == IID_IFilterGraph || iid == IID_IGraphBuilder) {
            return GetInterface<IFilterGraph2>(this, out);
        }
        const HRESULT hr = CImplements::NonDelegatingQueryInterface(iid, out);
        // Only an interface that is unknown here goes on to the inner manager, after the withheld
        // list has been applied.
        return hr == E_NOINTERFACE && manager_ ? manager_->QueryInterface(iid, out) : hr;
    }

    HRESULT GetIndex(BSTR name, LONG create, LONG* index) override {
        if (const HRESULT hr = model_.faults.check("IAMStats::GetIndex"); FAILED(hr)) {
            return hr;
        }
        // Held over both the search and the append, so two threads that ask this graph for the
        // same new name get one entry.
        const std::scoped_lock lock(mutex_);
        // By its length, as a real manager may: a plain string passed for a BSTR shows up here.
        const std::wstring wanted(name, SysStringLen(name));
        auto& all = model_.statistics;
        *index =
            static_cast<LONG>(std::ranges::find(all, wanted, &CGraphManager::sStatistic::name) - all.begin());
        // A name that is not found gives the size of the list, which is also the index the new
        // entry will get. With two entries a new name yields 2 and is appended there. Without
        // create the call fails, though 2 has already been written to the caller's variable.
        if (std::cmp_equal(*index, all.size())) {
            if (!create) {
                return E_INVALIDARG;
            }
            all.push_back({wanted, {}});
        }
        return S_OK;
    }
    HRESULT AddValue(LONG index, double value) override {
        const std::scoped_lock lock(mutex_);
        // at() throws for an index that GetIndex did not give out, including a negative one, which
        // converts to a huge size. The guard is there because a C++ exception must not cross a COM
        // call.
        return guarded([&] {
            model_.statistics.at(index).values.push_back(value);
            return S_OK;
        });
    }

    HRESULT GetStartTime(REFERENCE_TIME* start) override {
        return model_.faults.run("IGraphConfig::GetStartTime",
                                 [&] { return storeResult(start, CGraphManager::kStartTime); });
    }
    HRESULT AddFilterToCache(IBaseFilter*) override {
        return model_.faults.run("IGraphConfig::AddFilterToCache", [&] {
            // Only the number of calls is recorded; the filter is not kept.
            ++model_.filtersCached;
            return S_OK;
        });
    }

    // Names the usual class, not the one that the inner manager was made from.
    HRESULT GetClassID(CLSID* clsid) override { return storeResult(clsid, CLSID_FilterGraph); }
    HRESULT IsDirty() override { return S_FALSE; }
    HRESULT Load(IStream* stream) override {
        // The buffer starts as NULs, so the comparison alone decides, and a short or failed read
        // needs no check of its own. Load restores nothing; it only recognises the text that Save
        // writes, whatever the graph holds.
        std::string text(CGraphManager::kSavedGraph.size(), '\0');
        stream->Read(text.data(), text.size(), nullptr);
        return text == CGraphManager::kSavedGraph ? S_OK : VFW_E_INVALID_FILE_FORMAT;
    }
    HRESULT Save(IStream* stream, BOOL) override {
        return stream->Write(CGraphManager::kSavedGraph.data(), CGraphManager::kSavedGraph.size(), nullptr);
    }
    HRESULT GetSizeMax(ULARGE_INTEGER* size) override {
        return storeResult(&size->QuadPart, CGraphManager::kSavedGraph.size());
    }

    // The library calls none of the rest.
    HRESULT GetTypeInfoCount(UINT*) override { return E_NOTIMPL; }
    HRESULT GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    HRESULT GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
    HRESULT Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override {
        return E_NOTIMPL;
    }
    HRESULT Reset() override { return E_NOTIMPL; }
    HRESULT get_Count(LONG*) override { return E_NOTIMPL; }
    HRESULT GetValueByIndex(LONG, BSTR*, LONG*, double*, double*, double*, double*, double*) override {
        return E_NOTIMPL;
    }
    HRESULT GetValueByName(BSTR, LONG*, LONG*, double*, double*, double*, double*, double*) override {
        return E_NOTIMPL;
    }
    HRESULT Reconnect(IPin*, IPin*, const AM_MEDIA_TYPE*, IBaseFilter*, HANDLE, DWORD) override {
        return E_NOTIMPL;
    }
    HRESULT Reconfigure(IGraphConfigCallback*, void*, DWORD, HANDLE) override { return E_NOTIMPL; }
    HRESULT EnumCacheFilter(IEnumFilters**) override { return E_NOTIMPL; }
    HRESULT RemoveFilterFromCache(IBaseFilter*) override { return E_NOTIMPL; }
    HRESULT PushThroughData(IPin*, IPinConnection*, HANDLE) override { return E_NOTIMPL; }
    HRESULT SetFilterFlags(IBaseFilter*, DWORD) override { return E_NOTIMPL; }
    HRESULT GetFilterFlags(IBaseFilter*, DWORD*) override { return E_NOTIMPL; }
    HRESULT RemoveFilterEx(IBaseFilter*, DWORD) override { return E_NOTIMPL; }

    // The graph itself is the system's, except that it lets no filter go while it runs, as a manager may.
    HRESULT AddFilter(IBaseFilter* filter, LPCWSTR name) override { return graph()->AddFilter(filter, name); }
    HRESULT RemoveFilter(IBaseFilter* filter) override {
        // Starts as stopped, so removal goes ahead when the state cannot be had. The timeout of 0
        // avoids waiting for a state change to finish. A paused graph refuses just as a running
        // one does.
        OAFilterState state = State_Stopped;
        if (const auto control = queryInterface<IMediaControl>(manager_);
            control && SUCCEEDED(control->GetState(0, &state)) && state != State_Stopped) {
            return VFW_E_NOT_STOPPED;
        }
        return graph()->RemoveFilter(filter);
    }
    HRESULT EnumFilters(IEnumFilters** filters) override { return graph()->EnumFilters(filters); }
    HRESULT FindFilterByName(LPCWSTR name, IBaseFilter** filter) override {
        return graph()->FindFilterByName(name, filter);
    }
    HRESULT ConnectDirect(IPin* output, IPin* input, const AM_MEDIA_TYPE* type) override {
        return graph()->ConnectDirect(output, input, type);
    }
    // The overload from IFilterGraph. The one with six parameters above belongs to IGraphConfig
    // and is not implemented.
    HRESULT Reconnect(IPin* pin) override { return graph()->Reconnect(pin); }
    HRESULT Disconnect(IPin* pin) override { return graph()->Disconnect(pin); }
    HRESULT SetDefaultSyncSource() override { return graph()->SetDefaultSyncSource(); }
    HRESULT Connect(IPin* output, IPin* input) override { return graph()->Connect(output, input); }
    HRESULT Render(IPin* output) override { return graph()->Render(output); }
    HRESULT RenderFile(LPCWSTR file, LPCWSTR playList) override {
        return graph()->RenderFile(file, playList);
    }
    HRESULT AddSourceFilter(LPCWSTR file, LPCWSTR name, IBaseFilter** filter) override {
        return graph()->AddSourceFilter(file, name, filter);
    }
    HRESULT SetLogFile(DWORD_PTR file) override { return graph()->SetLogFile(file); }
    HRESULT Abort() override { return graph()->Abort(); }
    HRESULT ShouldOperationContinue() override { return graph()->ShouldOperationContinue(); }
    HRESULT AddSourceFilterForMoniker(IMoniker* moniker, IBindCtx* context, LPCWSTR name,
                                      IBaseFilter** filter) override {
        return graph()->AddSourceFilterForMoniker(moniker, context, name, filter);
    }
    HRESULT ReconnectEx(IPin* pin, const AM_MEDIA_TYPE* type) override {
        return graph()->ReconnectEx(pin, type);
    }
    HRESULT RenderEx(IPin* output, DWORD flags, DWORD* context) override {
        return graph()->RenderEx(output, flags, context);
    }

private:
    // Asked at each call: the inner object's interfaces count on this one, which must not hold itself.
    tComPtr<IFilterGraph2> graph() { return queryInterface<IFilterGraph2>(manager_); }

    CGraphManager& model_;
    // Guards the statistics, which filters may report from their streaming threads.
    std::mutex mutex_;
    // The inner object's own IUnknown, the one pointer to it that can be held without this object
    // keeping itself alive.
    tComPtr<IUnknown> manager_;
};

}  // namespace

// The fault is checked before the wrapper is built, so a scripted failure creates no inner manager
// either.
CGraphManager::CGraphManager()
    : served_(CLSID_FilterGraph, [this](IUnknown*) {
          return SUCCEEDED(faults.check("IClassFactory::CreateInstance"))
                     ? asUnknown(new CExtendedGraph(*this))
                     : nullptr;
      }) {}

}  // namespace rig
