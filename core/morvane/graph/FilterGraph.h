#pragma once

#include <functional>
#include <optional>
#include <vector>

#include "dsbase/Unknown.h"
#include "morvane/graph/MediaEvent.h"
#include "vnbase/api/IDShowFilter.h"
#include "vnbase/api/IGraphLink.h"

namespace morvane_dll {

class CGraphLink;

// One DirectShow graph manager, listed in the running object table and served by the event thread.
class CFilterGraph final
    : public CImplements<CUnknown, vnbase::IDShowFilterGraph, IPersistStream, vnbase::IGraphLinkSource> {
public:
    static IUnknown* CreateInstance();
    CFilterGraph();
    // Neither stops the graph nor tells the attached filters.
    ~CFilterGraph() override;

    void connect(IPin* output, IPin* input, const AM_MEDIA_TYPE* type) override;
    void disconnect(IPin* pin) override;
    HRESULT addFilter(IBaseFilter* filter, const wchar_t* name) override;
    HRESULT removeFilter(IBaseFilter* filter) override;
    HRESULT attachFilter(vnbase::IDShowFilter* filter) override;
    HRESULT detachFilter(vnbase::IDShowFilter* filter) override;
    HRESULT getAttachedFilter(uint32_t index, vnbase::IDShowFilter** filter) override;
    HRESULT getGraphFilter(uint32_t index, IBaseFilter** filter) override;
    void start() override;
    void stop() override;
    void pause() override;
    IReferenceClock* getReferenceClock() override;
    void getStartTime(REFERENCE_TIME* start) override;
    void addEventSink(vnbase::IMediaEventCB* sink) override { mediaEvent_->addSink(sink); }
    void removeEventSink(vnbase::IMediaEventCB* sink) override { mediaEvent_->removeSink(sink); }
    void dumpToLog() override;
    bool addFilterToCache(vnbase::IDShowFilter* filter) override;
    IUnknown* queryGraphInterface(REFIID iid) override;

    HRESULT GetClassID(CLSID* clsid) override;
    HRESULT IsDirty() override;
    HRESULT Load(IStream* stream) override;
    HRESULT Save(IStream* stream, BOOL clearDirty) override;
    HRESULT GetSizeMax(ULARGE_INTEGER* size) override;

    vnbase::IGraphLink* getLink() override;

private:
    // A connection that the manager could make only through filters of its own choice.
    struct sBridge {
        tComPtr<IPin> output;
        tComPtr<IPin> input;
        std::vector<tComPtr<IBaseFilter>> inserted;
    };

    void removeInserted(const std::vector<tComPtr<IBaseFilter>>& inserted);
    void takeApartBridges(const std::function<bool(const sBridge&)>& ending);

    void registerAsRunning() noexcept;
    void undoFailedStart();

    tComPtr<CGraphLink> link_;
    tComPtr<IGraphBuilder> builder_;
    tComPtr<IMediaControl> control_;
    tComPtr<IGraphConfig> config_;
    std::vector<tComPtr<vnbase::IDShowFilter>> attached_;
    std::vector<tComPtr<IBaseFilter>> filterCache_;
    std::vector<sBridge> bridges_;
    std::optional<CMediaEvent> mediaEvent_;
    DWORD tableCookie_ = 0;
    bool attaching_ = false;             // a refused add raises while set
    HRESULT* removalRefused_ = nullptr;  // takes the first refused removal while set
};

}  // namespace morvane_dll
