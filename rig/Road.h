#pragma once

#include "rig/AviStandIns.h"
#include "rig/CameraSettings.h"
#include "rig/Client.h"
#include "rig/Crossbar.h"
#include "rig/VendorProperties.h"
#include "rig/VideoControl.h"

namespace rig {

enum class eSink { Grabber, Renderer, Recorder };

// A camera with all that the rig can give it, and the usual road of a front end over it.
struct sFullRig {
    sFullRig() {
        camera.inputMedium = crossbar.medium;
        vendor.published = {{morvane_dll::PROPSETID_VidCapDevInfo, 100, std::vector<BYTE>(288, 'x')}};
    }

    // Opens the camera, reads its settings, connects it to the sink, starts, takes two frames, stops and
    // closes. Answers whether the frames arrived within `patience`; raises what the library raises.
    bool travel(eSink kind, const std::wstring& fileName, std::chrono::milliseconds patience) {
        const auto device = openCamera();
        readSettings(device);

        const auto sink = kind == eSink::Grabber ? createGrabberSink(makeObject<CIdleGrabberClient>().get())
                          : kind == eSink::Renderer
                              ? create(vnbase::CATEGORY_VideoRendererSinkType, GUID_NULL)
                              : createAviSink(fileName);
        const auto graph = createGraph();
        if (!buildLine(*graph, {device, sink})) {
            return false;
        }
        graph->dumpToLog();
        // With a clock, a renderer would wait a fifth of a second for the first frame's time.
        adopt(static_cast<IMediaFilter*>(graph->queryGraphInterface(IID_IMediaFilter)))
            ->SetSyncSource(nullptr);
        graph->start();
        const bool arrived = camera.capture(2, patience);
        queryInterface<vnbase::IBaseSinkFilterType>(sink)->setSinkMode(vnbase::kSinkModePause);
        graph->stop();
        inputOf(sink)->disconnect();
        graph->detachFilter(sink.get());
        graph->detachFilter(device.get());
        return arrived;
    }

    CCrossbar crossbar{{vnbase::guid("{6D5A7777-3C41-4E7B-8F20-9B1E7C44A2D0}"), 0, 0}};
    CCamera camera;
    CVideoControl videoControl{camera};
    CCameraSettings settings{camera};
    CVendorProperties vendor{camera};
    CAviStandIns recorder;

private:
    static void readSettings(const tFilter& device) {
        morvane_dll::sHVNVidCapDevInfo identity{};
        morvane_dll::getHVNDeviceInfo(*device, identity);
        const tTaskMem<wchar_t> name(identity.prop100Text);

        const auto items = adopt(queryInterface<vnbase::IVideoCaptureDevice>(device)->getVCDPropertyItems());
        if (tBstr text; SUCCEEDED(items->Save(text.put()))) {
            items->Load(text.get());
        }
    }
};

}  // namespace rig
