#include <cstdio>
#include <functional>

#include "bench/Bench.h"
#include "rig/CameraSettings.h"
#include "rig/Client.h"
#include "vnbase/api/VCDPropertyIds.h"
#include "vnbase/property/PropertySupport.h"
#include "vnbase/property/SettingsXml.h"

using namespace vnbase;
using win32_utils::concat;

namespace bench {
namespace {

// Both are long enough for the heap to map their copies afresh, which costs more for each byte than reuse.
constexpr size_t kShortText = 1'000'000;
constexpr size_t kLongText = 8 * kShortText;
constexpr int kRounds = 3;

// A text is `head`, then as many of `piece` as make its length, then `tail`, all inside one item's block.
struct sShape {
    const char* name;
    HRESULT expected;
    std::wstring head;
    std::function<std::wstring(size_t number)> piece;
    std::wstring tail;
};

std::function<std::wstring(size_t)> always(std::wstring text) {
    return [text](size_t) { return text; };
}

std::wstring attribute(size_t number) {
    return concat(L" a", number, L"='1'");
}

std::vector<sShape> shapes() {
    const std::wstring value = concat(L"<element guid='", kElementValue, L"'><itf guid='",
                                      Morvane::IID_IVCDRangeProperty, L"' value='7'/></element>");
    std::wstring fullTag = L"<a";
    std::wstring tower;
    for (int i = 0; i < kMaxXmlAttributes; ++i) {
        fullTag += attribute(i);
    }
    for (int i = 2; i < kMaxXmlDepth; ++i) {
        tower = L"<a>" + tower + L"</a>";
    }
    return {
        {"many items", S_OK, L"", always(concat(value, L"</item><item guid='", kItemBrightness, L"'>")), L""},
        {"many values", S_OK, L"", always(value), L""},
        {"a long comment", S_OK, L"<!--", always(L"<a>-"), L" -->"},
        {"a long value of entities", S_OK, L"<a b='", always(L"&#65;&amp;&"), L"'/>"},
        {"nests up to the limit", S_OK, L"", always(tower), L""},
        {"attributes up to the limit", S_OK, L"", always(fullTag + L"/>"), L""},
        {"endless attributes", E_INVALIDARG, L"<a", attribute, L"/>"},
        {"an endless nest", E_INVALIDARG, L"", always(L"<a>"), L""},
    };
}

tBstr makeText(const sShape& shape, size_t length) {
    std::wstring text = concat(L"<vcdpropertyitems><item guid='", kItemBrightness, L"'>", shape.head);
    for (size_t number = 0; text.size() < length; ++number) {
        text += shape.piece(number);
    }
    return makeBstr(text + shape.tail + L"</item></vcdpropertyitems>");
}

double secondsPerCharacter(const tBstr& text, const std::function<void(BSTR)>& work) {
    std::vector<double> seconds;
    for (int i = 0; i < kRounds; ++i) {
        seconds.push_back(secondsFor([&] { work(text.get()); }));
    }
    return std::ranges::min(seconds) / SysStringLen(text.get());
}

void measureLoads() {
    rig::CCamera camera;
    rig::CCameraSettings settings(camera);
    const auto items = adopt(queryInterface<IVideoCaptureDevice>(rig::openCamera())->getVCDPropertyItems());

    std::printf("  Load: time for each character of a text of %zu, relative to one of %zu\n", kLongText,
                kShortText);
    for (const sShape& shape : shapes()) {
        const auto load = [&](BSTR text) {
            if (items->Load(text) != shape.expected) {
                throw std::runtime_error(std::string("Load gave the wrong answer for ") + shape.name);
            }
        };
        const tBstr text = makeText(shape, kLongText);
        const double inLong = secondsPerCharacter(text, load);
        const std::string label =
            shape.name + (" (" + std::to_string(static_cast<int>(inLong * 1e9)) + " ns)");
        if (SUCCEEDED(shape.expected)) {
            // Time that grew with the square of the length would give 8.
            expectAtMost(label, inLong / secondsPerCharacter(makeText(shape, kShortText), load), 2.5);
        } else {
            // A refusal costs one pass over the text, so two lengths would only compare the cache with
            // memory.
            const double onePass =
                secondsPerCharacter(text, [](BSTR wide) { win32_utils::wstringToUtf8(wide); });
            expectAtMost(label + ", relative to its UTF-8 conversion", inLong / onePass, 2.5);
        }
    }
}

}  // namespace

void settings() {
    hvn_morvane::InitMorvane();
    measureLoads();
    hvn_morvane::ShutDownMorvane();
}

}  // namespace bench
