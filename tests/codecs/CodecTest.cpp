/*
 * Codecs that the rig registers are opened through the library's own listing and then driven
 * through ICodecFilter. The helpers turn its pointer and length calls into byte vectors, so that a
 * test can set data on one codec, carry its blob to another and compare the results. A rig object
 * must exist before its codec is opened, since it is what puts the codec in the listing. The
 * fixture's log is shared by the calls of a test, so tests empty it before the step whose entry
 * they check.
 */
#include <algorithm>

#include "rig/Codec.h"
#include "rig/VfwCodec.h"
#include "tests/support/GuardedBuffer.h"
#include "tests/support/LibraryTest.h"

using namespace vnbase;
using namespace rig;
using codec_adapter::ICodecFilter;

namespace {

using tBytes = std::vector<BYTE>;
using tCodec = tComPtr<ICodecFilter>;

// The same note is expected for every kind of damage, whether the blob is cut short, altered or
// given an impossible length.
const std::string kBadBlobNote =
    locatedNote("DShowCodecImpl", 101, "The specified codec blob data has an invalid xor.\n");

tCodec openCodec(const GUID& category = CATEGORY_DShowCodec, std::wstring_view name = L"Rig Codec") {
    return queryInterface<ICodecFilter>(openListed(category, name));
}

tCodec openVfwCodec() {
    return openCodec(CATEGORY_VfWCodec, CVfwCodec::kName);
}

// Empty when the codec gives nothing, in which case it must leave the arguments alone.
tBytes fetch(const tCodec& codec, bool (ICodecFilter::*get)(void**, uint32_t*)) {
    tTaskMem<void> block;
    // An arbitrary value that a failed call must leave in place.
    uint32_t length = 77;
    if (!(codec.get()->*get)(block.put(), &length)) {
        EXPECT_TRUE(!block && length == 77);
        return {};
    }
    const auto* bytes = static_cast<const BYTE*>(block.get());
    return {bytes, bytes + length};
}

tBytes dataOf(const tCodec& codec) {
    return fetch(codec, &ICodecFilter::getCodecData);
}

tBytes blobOf(const tCodec& codec) {
    return fetch(codec, &ICodecFilter::getCodecBlob);
}

bool setData(const tCodec& codec, const tBytes& data) {
    // The temporary buffer lives until the call returns, so the codec must have taken what it
    // needs by then.
    return codec->setCodecData(CGuardedBuffer(data).data(), data.size());
}

// No length is passed, so the codec has to find the blob's extent from its contents.
bool setBlob(const tCodec& codec, const tBytes& blob) {
    return codec->setCodecBlob(CGuardedBuffer(blob).data());
}

tBytes bytesOf(const CVfwCodec::tState& state) {
    return {state.begin(), state.end()};
}

// That of a codec named "abc" whose settings are the one byte 5.
tBytes storedBlob() {
    tBytes blob{0xEC, 0xCD, 0x56, 0xF2, 0x65, 0, 0, 0, 0, 0, 1, 0, 'a', 0, 'b', 0, 'c', 0};
    // The name field starts at offset 12 and is padded with zeros up to 212, which gives (212 -
    // 12) / 2 = 100 characters. The 17 bytes that follow bring the blob to 229 bytes, with the
    // length of the settings at offset 220 and the settings themselves at 224.
    blob.resize(212);
    for (const BYTE byte : {0, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 5, 0, 0, 0, 0}) {
        blob.push_back(byte);
    }
    return blob;
}

using Codecs = CLibraryTest;

TEST_F(Codecs, EachKindIsListedUnderItsOwnCategoryAndKeepsItsSettingsInABlob) {
    CCodec filter(L"A Filter");
    CCodec dmo(L"A DMO", CCodec::eListing::Dmo);
    dmo.persistence = CCodec::ePersistence::StreamInit;
    CVfwCodec vfw;
    const struct {
        GUID category;
        std::wstring name;
        tBytes settings;
    } kinds[] = {
        {CATEGORY_DShowCodec, L"A Filter", {0x11}},
        {CATEGORY_DMOCodec, L"A DMO", {0x22}},
        {CATEGORY_VfWCodec, CVfwCodec::kName, {0x33, 0, 0x44, 0x55}},
    };
    for (const auto& kind : kinds) {
        SCOPED_TRACE(&kind - kinds);
        const auto names = listNames(kind.category);
        for (const auto& other : kinds) {
            // The comparison yields 1 for the kind's own entry and 0 for the others, so each name
            // must occur exactly once in its own category and nowhere else.
            EXPECT_EQ(std::ranges::count(names, other.name), &other == &kind);
        }
        const auto first = openCodec(kind.category, kind.name);
        EXPECT_EQ(first->isAviCompressor(), kind.category == CATEGORY_VfWCodec);
        EXPECT_TRUE(first->hasCodecData());
        EXPECT_TRUE(setData(first, kind.settings));

        // The second codec is opened after the first was changed and must still have other
        // settings: they belong to the opened object, and only the blob carries them across.
        const auto second = openCodec(kind.category, kind.name);
        EXPECT_NE(dataOf(second), kind.settings);
        EXPECT_TRUE(setBlob(second, blobOf(first)));
        EXPECT_EQ(dataOf(second), kind.settings);
    }
}

TEST_F(Codecs, TheBlobIsLaidOutAsStoredOnesAre) {
    CCodec listed(L"abc");
    const auto codec = openCodec(CATEGORY_DShowCodec, L"abc");
    setData(codec, {5});
    EXPECT_EQ(blobOf(codec), storedBlob());
    uint32_t length = 0;
    EXPECT_FALSE(codec->getCodecBlob(nullptr, &length));
    EXPECT_FALSE(codec->getCodecData(nullptr, &length));
}

TEST_F(Codecs, ADamagedOrTruncatedBlobIsRefusedAndChangesNothing) {
    CCodec listed(L"abc");
    const auto codec = openCodec(CATEGORY_DShowCodec, L"abc");
    const auto expectRefused = [&](const tBytes& blob) {
        // Entries from earlier steps are discarded, so the next look at the log shows this refusal
        // alone.
        takeLog();
        EXPECT_FALSE(setBlob(codec, blob));
        EXPECT_EQ(takeLog(), kBadBlobNote);
        // The codec still has its initial single zero byte, so nothing of the refused blob was
        // applied.
        EXPECT_EQ(dataOf(codec), tBytes{0});
    };
    const tBytes intact = storedBlob();
    // Collects changes to the three bytes that are not verified, at offsets 8, 9 and 228. They are
    // applied together at the end, and that blob must still load.
    tBytes unchecked = intact;
    for (size_t offset = 0; offset < intact.size(); ++offset) {
        SCOPED_TRACE(offset);
        // The first offset bytes only, so every length from 0 to 228 is tried.
        expectRefused({intact.begin(), intact.begin() + offset});
        if (offset == 8 || offset == 9 || offset == intact.size() - 1) {
            unchecked[offset] ^= 3;
        } else {
            tBytes damaged = intact;
            damaged[offset] ^= 3;
            expectRefused(damaged);
        }
    }
    // Lengths that wrap around in 32 bits.
    for (const uint32_t length : {0xFFFFFFFFU, 0U - 215, 0U - 228, 0U - 229}) {
        // The whole blob takes 228 bytes plus the settings. In 32 bits a length of 0xFFFFFFFF
        // makes that 227, and 0U - 228 makes it 0, so a check on the wrapped sum alone would find
        // the blob small enough.
        tBytes damaged = intact;
        std::memcpy(&damaged[220], &length, sizeof length);
        expectRefused(damaged);
    }
    EXPECT_FALSE(codec->setCodecBlob(nullptr));

    EXPECT_TRUE(setBlob(codec, unchecked));
    EXPECT_EQ(dataOf(codec), tBytes{5});
}

TEST_F(Codecs, ABlobGoesOnlyIntoACodecWithTheSameFirstHundredCharacters) {
    const std::wstring stem(99, L'n');
    const struct {
        std::wstring name;
        bool accepts;
    } cases[] = {
        {stem + L"ab", true}, {stem + L"ax", true}, {stem + L"a", true}, {stem + L"x", false}, {stem, false}};
    tBytes blob;
    for (const auto& row : cases) {
        SCOPED_TRACE(&row - cases);
        CCodec listed(row.name);
        // Only the first row writes the blob; the later rows read that same one.
        if (blob.empty()) {
            const auto writer = openCodec(CATEGORY_DShowCodec, row.name);
            setData(writer, {5});
            blob = blobOf(writer);
        }
        const auto codec = openCodec(CATEGORY_DShowCodec, row.name);
        takeLog();
        EXPECT_EQ(setBlob(codec, blob), row.accepts);
        EXPECT_EQ(dataOf(codec), tBytes(1, row.accepts ? 5 : 0));
        // A blob for another codec is refused without a log entry, unlike a damaged one.
        EXPECT_EQ(takeLog(), "");
    }
}

TEST_F(Codecs, AFilterThatCannotSaveOrLoadIsReportedInTheLog) {
    CCodec listed;
    const auto codec = openCodec();
    const tBytes blob = blobOf(codec);
    EXPECT_FALSE(setData(codec, {}));
    EXPECT_FALSE(codec->setCodecData(nullptr, 1));

    listed.faults.fail("IPersistStream::Load");
    takeLog();
    EXPECT_FALSE(setBlob(codec, blob));
    EXPECT_EQ(takeLog(), framedEntry("StdDShowCodecFilter", 60,
                                     "Loading codec data from stream failed. Due to : Error: 0x80004005.\n"));

    // The rig's codec changes while it is open, and the adapter must notice: it asks again instead
    // of relying on what it found when it was opened.
    listed.persistence = CCodec::ePersistence::None;
    EXPECT_FALSE(codec->hasCodecData());
    EXPECT_EQ(blobOf(codec), tBytes{});
    EXPECT_EQ(takeLog(), framedEntry("StdDShowCodecFilter", 47,
                                     "Serializing codec to stream failed. Due to : Error: 0x80004002.\n"));
}

TEST_F(Codecs, TheDialogsChangeTheSettings) {
    CCodec listed;
    const auto codec = openCodec();
    EXPECT_TRUE(codec->hasPropertyPages());
    EXPECT_TRUE(codec->showPropertyPages(nullptr));
    EXPECT_EQ(dataOf(codec), tBytes{CCodec::kMaskFromPage});

    CVfwCodec vfw;
    const auto vfwCodec = openVfwCodec();
    EXPECT_TRUE(vfwCodec->hasPropertyPages());
    EXPECT_EQ(dataOf(vfwCodec), bytesOf(CVfwCodec::kFirstState));
    EXPECT_TRUE(vfwCodec->showPropertyPages(nullptr));
    EXPECT_EQ(dataOf(vfwCodec), bytesOf(CVfwCodec::kStateFromDialog));
}

TEST_F(Codecs, AFilterWithoutPagesRaisesWhenAskedToShowThem) {
    const std::string error =
        "1 DShowCodecImpl:44 Failed to create property page from object, cause object has not property pages";
    CCodec listed;
    const auto codec = openCodec();
    // First the pages are there but cannot be fetched, then there are none at all. Both must raise
    // the same error.
    listed.faults.fail("ISpecifyPropertyPages::GetPages");
    EXPECT_EQ(raisedBy([&] { codec->showPropertyPages(nullptr); }), error);
    listed.hasPropertyPage = false;
    EXPECT_FALSE(codec->hasPropertyPages());
    EXPECT_EQ(raisedBy([&] { codec->showPropertyPages(nullptr); }), error);
}

TEST_F(Codecs, VfwSettingsThatAreTooShortOrThatTheDriverRejectsAreRefused) {
    CVfwCodec vfw;
    const auto codec = openVfwCodec();
    // The state has four bytes and the driver copies four whatever length it is told, so three
    // must be refused before they reach it. Of five, the first four are kept.
    EXPECT_FALSE(setData(codec, {5, 6, 7}));
    EXPECT_FALSE(codec->setCodecData(nullptr, 4));
    EXPECT_EQ(dataOf(codec), bytesOf(CVfwCodec::kFirstState));
    EXPECT_TRUE(setData(codec, {5, 6, 7, 8, 9}));
    EXPECT_EQ(dataOf(codec), (tBytes{5, 6, 7, 8}));

    vfw.faults.failNth(1);
    EXPECT_EQ(dataOf(codec), tBytes{});
    vfw.faults.fail("ICM_SETSTATE");
    EXPECT_FALSE(setData(codec, {1, 1, 1, 1}));
}

TEST_F(Codecs, AVfwCodecThatCannotBeOpenedOrKnowsNoStateHasNothingToOffer) {
    // In the first case no handle can be opened for compression; in the second one opens, but its
    // dialog and state calls are all refused.
    for (const auto& unsupported : std::initializer_list<std::vector<std::string>>{
             {"DRV_OPEN"}, {"ICM_CONFIGURE", "ICM_GETSTATE", "ICM_SETSTATE"}}) {
        SCOPED_TRACE(unsupported.front());
        CVfwCodec vfw;
        for (const std::string& call : unsupported) {
            vfw.faults.fail(call);
        }
        const auto codec = openVfwCodec();
        takeLog();
        EXPECT_FALSE(codec->hasCodecData());
        EXPECT_EQ(takeLog(), "VFW Codec\n");
        EXPECT_FALSE(codec->hasPropertyPages());
        EXPECT_FALSE(codec->showPropertyPages(nullptr));
        EXPECT_EQ(blobOf(codec), tBytes{});
        EXPECT_FALSE(setData(codec, {1, 1, 1, 1}));
    }
}

TEST_F(Codecs, WithoutTheDeviceEnumeratorOnlyTheCodecCategoriesRaise) {
    // The enumerator's class now yields no object. Listing the codecs must raise, while the file
    // writer category must not, which the empty text shows.
    const CServedClass broken(CLSID_SystemDeviceEnum, [](IUnknown*) { return nullptr; });
    EXPECT_EQ(raisedBy([] { listObjects(CATEGORY_DMOCodec); }),
              "0 stdcodecadapter_factory:41 SystemDeviceEnumerator could not be retrieved Due to : "
              "Error: 0x80004005");
    EXPECT_EQ(raisedBy([] { listObjects(CATEGORY_FileWriterSinkType); }), "");
}

}  // namespace
