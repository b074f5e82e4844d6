/*
 * Tests the library's file source and file writer filters through IFileConfig: which name they
 * report, and how a refusal by the system filter inside surfaces as an error text. The failures
 * come from a missing file, an injected fault and a replaced system class.
 */
#include <fstream>

#include "rig/AviStandIns.h"
#include "tests/support/LibraryTest.h"

using namespace vnbase;
using namespace rig;
using win32_utils::adoptString;

namespace {

using FileFilter = CLibraryTest;

TEST_F(FileFilter, TheSourceOpensAFileOrSaysWhyNot) {
    const auto file = scratch / "input.bin";
    const auto source = create<IFileConfig>(CLSID_VideoInputDeviceCategory, CLSID_FileSourceFilter);
    EXPECT_EQ(source->getFileName(), nullptr);
    EXPECT_EQ(
        raisedBy([&] { source->setFileName(file.c_str()); }),
        "4 FileSourceFilter:33 Failed to open a file with the FileSourceFilter.Due to : Error: 0x80070002");

    // The same path is refused above and accepted here, so only the file's existence makes the
    // difference: 0x80070002 is the system's "file not found".
    std::ofstream(file) << "some bytes";
    EXPECT_EQ(source->setFileName(file.c_str()), S_OK);
    EXPECT_EQ(adoptString(source->getFileName()), file.native());
    EXPECT_EQ(queryInterface<IDShowFilter>(source)->getOutputPinCount(), 1U);
}

TEST_F(FileFilter, TheWriterTellsItsFileOrSaysWhyNot) {
    CAviStandIns standIns;
    const auto file = scratch / "output.avi";
    const auto writer = create<IFileConfig>(CATEGORY_InProcessObject, CLSID_FilewriterFilter);
    EXPECT_EQ(writer->setFileName(file.c_str()), S_OK);
    EXPECT_EQ(adoptString(writer->getFileName()), file.native());

    // The name was readable a moment ago; only now does the inner call fail, with E_FAIL.
    standIns.faults.fail("IFileSinkFilter::GetCurFile");
    EXPECT_EQ(raisedBy([&] { writer->getFileName(); }),
              "3 FilewriterFilter:48 Failed to get the current filename for the filtewriter."
              "Due to : Error: 0x80004005");
}

TEST_F(FileFilter, AFilterWithoutItsFileInterfaceGivesErrors) {
    CCamera camera;
    // Both system classes now yield a camera filter, which has no file interface. The wrappers can
    // still be created; the E_NOINTERFACE shows up only when a name is set or read.
    const auto createOther = [&](IUnknown*) { return camera.createFilter().detach(); };
    const CServedClass notAWriter(CLSID_FileWriter, createOther);
    const CServedClass notASource(CLSID_AsyncReader, createOther);
    for (const auto& config : {create<IFileConfig>(CATEGORY_InProcessObject, CLSID_FilewriterFilter),
                               create<IFileConfig>(CLSID_VideoInputDeviceCategory, CLSID_FileSourceFilter)}) {
        EXPECT_TRUE(contains(raisedBy([&] { config->setFileName(L"a.avi"); }), "0x80004002"));
        EXPECT_TRUE(contains(raisedBy([&] { config->getFileName(); }), "0x80004002"));
    }
}

}  // namespace
