#pragma once

#include "dsbase/Unknown.h"
#include "vnbase/api/IDShowFilter.h"

namespace vnbase {

// Shows several filters as one, with the input pins of the first and the output pins of the last. The members
// are connected to each other only while one of those pins is connected.
class CFilterChain : public CImplements<CUnknown, IDShowFilter> {
public:
    uint32_t getInputPinCount() override;
    uint32_t getOutputPinCount() override;
    IDShowPin* getInputPin_(uint32_t index) override;
    IDShowPin* getOutputPin_(uint32_t index) override;
    wchar_t* getFriendlyName() override;
    wchar_t* getDisplayName() override;
    IDShowFilterGraph* getFilterGraph() override;
    bool isInGraph() override;
    wchar_t* getGraphName() override;
    GUID getClassID() override { return GUID_NULL; }
    bool onConnect(IDShowPin* pin) override;
    bool onDisconnect(IDShowPin* pin) override;
    bool connectPins(IDShowPin* output, IDShowPin* input, const AM_MEDIA_TYPE* type) override;
    void disconnectPin(IDShowPin* pin) override;

protected:
    // Connects the members to each other; raises on failure.
    virtual void connectInternal() = 0;
    virtual void disconnectInternal() = 0;
    // Null for a chain without members.
    virtual tComPtr<IDShowFilter> firstMember() = 0;
    virtual tComPtr<IDShowFilter> lastMember() = 0;
    virtual void onMembersConnected() {}

    bool isChainConnected() const { return connected_; }
    // For a chain whose members have lost their connections by leaving the graph.
    void markDisconnected() { connected_ = false; }

    enum class eLink { Missing, Made, Standing };
    // Connects output 0 of `from` to input 0 of `to`: made by this call, standing when both pins were
    // connected already, or missing.
    static eLink connectMembers(IDShowFilter& from, IDShowFilter& to);

private:
    IDShowPin* wrap(IDShowPin* memberPin);

    bool connected_ = false;
};

}  // namespace vnbase
