#pragma once

#include <windows.h>

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

class TiXmlDocument;
class TiXmlElement;

// The XML of saved settings. It comes from files, so nothing about it is trusted.
namespace vnbase {

// A saved text is four elements deep and has two attributes to a tag. TinyXML recurses once for each level,
// and compares each attribute with all before it.
inline constexpr int kMaxXmlDepth = 256;
inline constexpr int kMaxXmlAttributes = 256;

// Null for a text that does not parse or exceeds the limits above.
std::unique_ptr<TiXmlDocument> parseSettings(std::wstring_view text);

// The attribute "guid", if there is one. A value that is no GUID counts as the null GUID.
std::optional<GUID> guidOf(const TiXmlElement& element);

// The child elements of that name which have such an attribute, in order.
std::vector<std::pair<GUID, const TiXmlElement*>> childrenWithGuid(const TiXmlElement& parent,
                                                                   const char* name);

// The element as text again, on one line. Its names, values and text read back as they are with any release
// of TinyXML.
std::wstring printCompact(const TiXmlElement& element);

// For a name or value between double quotes. Escapes the double quote, which would end it, and the ampersand,
// which a reader would take for the start of a reference, and nothing else: readers of stored texts rely on
// all other characters being written as they are.
std::wstring escapeAttribute(std::wstring_view text);

}  // namespace vnbase
