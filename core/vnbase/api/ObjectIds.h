#pragma once

#include "vnbase/api/Guid.h"

// What can be asked of the factory query: a category and, within it, a class.
namespace vnbase {

inline constexpr GUID CATEGORY_FileWriterSinkType = guid("{936D4F6B-9A7A-4E9F-9CB7-14A4CDB3B6EA}");
inline constexpr GUID CLSID_AviSinkType = guid("{A365C803-1CE7-4137-BA1E-5506CF286ADF}");

// Any class gives the video-renderer sink.
inline constexpr GUID CATEGORY_VideoRendererSinkType = guid("{1CB66715-525E-4733-B895-3E7B23B3A994}");

inline constexpr GUID CATEGORY_SinkHelper = guid("{EB1D6213-0947-4A82-A092-8AFC3D846E63}");
inline constexpr GUID CLSID_AviFileWriter = guid("{8388E076-1FEC-433D-9676-632197FD2A96}");

// The class is that of any registered DirectShow filter; the result is an IDShowFilter over a new one.
inline constexpr GUID CATEGORY_DShowFilterByCLSID = guid("{E36E7788-E60C-4181-BA13-8A1B840DEE68}");

inline constexpr GUID CATEGORY_InProcessObject = guid("{ABE5D4A6-5220-4544-9768-621AAD0D2675}");
inline constexpr GUID CLSID_DShowFilterGraph = guid("{7B937AD4-1706-4850-B283-FCE1845DCB1C}");
inline constexpr GUID CLSID_FilewriterFilter = guid("{A4D971D9-09AD-42A4-A62A-2EB57E78D369}");
inline constexpr GUID CLSID_MediaSampleGrabberSink = guid("{CCCA53F8-C79D-4018-BD83-EBDFD5118778}");
inline constexpr GUID CLSID_MediaSampleGrabber = guid("{33873EDD-7010-46D0-903C-690555B04FF9}");
inline constexpr GUID CLSID_MediaSampleTransform = guid("{3CD1B800-A4E2-4D47-A457-3092A81CFD4D}");
inline constexpr GUID CLSID_OverlayBitmap = guid("{C40C3DCF-C2AE-4381-818C-EA08F9527A2B}");
inline constexpr GUID CLSID_FixFormat = guid("{35ED1539-BF18-41F6-86D3-2AFD93A45303}");
// Made from one additional object, an IMediaTransformCB or an IMediaSampleGrabberCB.
inline constexpr GUID CLSID_DSGateCBFilter = guid("{F5213FAF-6DFD-4E5F-9DC6-5F013A46104F}");

// The class is the IID of IDShowCrossbar (made from a device's input pin) or of IVideoControl (made from a
// filter and one of its output pins).
inline constexpr GUID CATEGORY_DeviceHelper = guid("{57D898A9-D79D-4882-9E0F-894181C3928A}");

inline constexpr GUID CATEGORY_ColourSpaceConverter = guid("{793FA0EC-B855-4CCF-A875-1FB7EE1EEDF1}");
inline constexpr GUID CLSID_DShowCSCFilter = guid("{92DC0E5C-2E84-43F7-AA07-F198F4324917}");
// An outside component; asking for it raises when it is not registered.
inline constexpr GUID CLSID_YUVTransform = guid("{4CB4FBB2-1342-48FE-8129-5A7C4706D60C}");

// Codecs are enumerated, and made from their object infos.
inline constexpr GUID CATEGORY_VfWCodec = guid("{DC69B35C-4D04-401A-B580-E5DB9A3CD8D3}");
inline constexpr GUID CATEGORY_DShowCodec = guid("{DC69B35C-4D04-401A-B580-E5DB9A3CD8D4}");
inline constexpr GUID CATEGORY_DMOCodec = guid("{DC69B35C-4D04-401A-B580-E5DB9A3CD8D5}");

// Cameras are enumerated in DirectShow's CLSID_VideoInputDeviceCategory. This class in it gives the file
// source.
inline constexpr GUID CLSID_FileSourceFilter = guid("{701722E0-8AE3-11CE-A85C-00AA002FEAB5}");

}  // namespace vnbase
