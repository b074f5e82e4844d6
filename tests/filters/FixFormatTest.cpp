/*
 * Runs frames through a filter that passes them on unchanged and checks which types it takes: an
 * alias of YUY2 before it is connected, but afterwards just the connected subtype, at another size
 * too.
 */
#include "tests/filters/FilterLine.h"

using namespace vnbase;
using namespace rig;

namespace {

using FixFormat = CLibraryTest;

TEST_F(FixFormat, OnceConnectedItPassesOnlyThatVerySubtype) {
    const CMediaType connected = videoType(MEDIASUBTYPE_YUY2, 8, 8);
    const CMediaType smaller = videoType(MEDIASUBTYPE_YUY2, 4, 4);
    const CMediaType alias = videoType(fourCCSubtype("YUNV"), 8, 8);
    CFilterLine line(CLSID_FixFormat);
    EXPECT_TRUE(line.accepts(alias));
    EXPECT_FALSE(line.accepts(asAudio(connected)));

    line.start({connected, smaller, alias});
    EXPECT_FALSE(line.accepts(asAudio(connected)));
    EXPECT_EQ(line.nextFrame(), frameBytes(0, connected.lSampleSize));
    line.camera.changeFormat(smaller);
    EXPECT_EQ(line.nextFrame(), frameBytes(1, smaller.lSampleSize));
    line.camera.changeFormat(alias);
    EXPECT_TRUE(line.abortsWith(VFW_E_INVALIDMEDIATYPE));

    line.graph->stop();
    outputOf(line.filter)->disconnect();
    inputOf(line.filter)->disconnect();
    // The subtype of the old connection is forgotten once both pins are disconnected.
    EXPECT_TRUE(line.accepts(alias));
}

}  // namespace
