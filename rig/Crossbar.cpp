/*
 * Serves a crossbar filter whose connectors, refusals and routes live in the CCrossbar, not in the
 * filter. Filters made from one CCrossbar therefore share their routes, and a test can prepare or
 * inspect them without a filter. Route stores what CanRoute permits, and get_IsRoutedTo reads it
 * back. The CCrossbar must outlive its filters.
 */
#include "rig/Crossbar.h"

#include "rig/MediumPins.h"
#include "win32/Guarded.h"

namespace rig {
namespace {

// It has one pin of each direction, however many connectors it switches.
class CCrossbarFilter final : public CImplements<CBaseFilter, IAMCrossbar> {
public:
    CCrossbarFilter(CCrossbar& model, const CLSID& clsid)
        : CImplements(nullptr, clsid),
          model_(model),
          input_(*this, L"Composite In", {}, model.faults),
          output_(*this, L"Video Decoder Out", model.medium, model.faults) {}

    int GetPinCount() override { return 2; }
    CBasePin* GetPin(int index) override {
        CBasePin* const pins[] = {&input_, &output_};
        return index < 2 ? pins[index] : nullptr;
    }

    HRESULT get_PinCounts(LONG* outputs, LONG* inputs) override {
        return model_.faults.run("IAMCrossbar::get_PinCounts", [&] {
            *outputs = static_cast<LONG>(model_.outputTypes.size());
            *inputs = static_cast<LONG>(model_.inputTypes.size());
            return S_OK;
        });
    }

    // Checks the numbers and the refusals but does not compare connector types. With the default
    // lists, output 1 with input 2 is accepted and output 2 is out of range. It bypasses the
    // faults, so its use in Route adds no count.
    HRESULT CanRoute(LONG output, LONG input) override {
        return has(model_.outputTypes, output) && has(model_.inputTypes, input) &&
                       !model_.refusingOutputs.contains(output)
                   ? S_OK
                   : S_FALSE;
    }

    HRESULT Route(LONG output, LONG input) override {
        return model_.faults.run("IAMCrossbar::Route", [&] {
            // As documented for the interface: a pair that cannot be routed is refused with S_FALSE.
            if (CanRoute(output, input) != S_OK) {
                // S_FALSE is a success code, so callers must compare with S_OK; SUCCEEDED would
                // not tell them.
                return S_FALSE;
            }
            // Replaces an earlier route of this output. One input may feed several outputs.
            model_.routes[output] = input;
            return S_OK;
        });
    }

    HRESULT get_IsRoutedTo(LONG output, LONG* input) override {
        return model_.faults.run("IAMCrossbar::get_IsRoutedTo", [&] {
            // An output without a route answers -1, even if its number is out of range. Testing
            // first keeps operator[] from adding an entry.
            return storeResult(input, model_.routes.contains(output) ? model_.routes[output] : -1);
        });
    }

    HRESULT get_CrossbarPinInfo(BOOL isInput, LONG index, LONG* related, LONG* type) override {
        const auto& types = isInput ? model_.inputTypes : model_.outputTypes;
        return model_.faults.run("IAMCrossbar::get_CrossbarPinInfo", [&] {
            *related = -1;
            // The index counts within its own direction. The related pin is already set to -1, for
            // none, even when the index is refused.
            return has(types, index) ? storeResult(type, types[index]) : E_INVALIDARG;
        });
    }

private:
    static bool has(const std::vector<LONG>& types, LONG index) {
        // std::cmp_less compares by value and would let -1 pass, hence the separate test.
        return index >= 0 && std::cmp_less(index, types.size());
    }

    CCrossbar& model_;
    CMediumInputPin input_;
    CMediumOutputPin output_;
};

}  // namespace

// Wine's mapper searches only the categories that it knows, and the crossbar category is not among them.
CCrossbar::CCrossbar(const REGPINMEDIUM& outputMedium)
    : medium(outputMedium),
      listing_(
          CLSID_LegacyAmFilterCategory, L"Rig Crossbar",
          [this](IUnknown*) {
              const bool works = SUCCEEDED(faults.check("IClassFactory::CreateInstance"));
              return works ? asUnknown(new CCrossbarFilter(*this, listing_.clsid())) : nullptr;
          },
          &medium) {}

}  // namespace rig
