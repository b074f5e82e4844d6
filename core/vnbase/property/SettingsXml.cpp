#include "vnbase/property/SettingsXml.h"

#include <tinyxml.h>

#include "vnbase/property/PropertySupport.h"

using namespace win32_utils;

namespace vnbase {
namespace {

// Walks a text as TinyXML will, but without recursion and without building a tree. Only the frame of an
// element is read here. Attributes, text, comments and all other nodes are stepped over by TinyXML's own
// parsers, so none of their quirks can hide a tag from this walk. The base class is there to give access to
// them.
class CLimitCheck final : private TiXmlDocument {
public:
    explicit CLimitCheck(const std::string& text)
        : next_(text.c_str()),
          encoding_(text.starts_with("\xEF\xBB\xBF") ? TIXML_ENCODING_UTF8 : TIXML_ENCODING_UNKNOWN) {}

    // A syntax error ends the walk and passes, since TinyXML gets no further either.
    bool passes() {
        while (findNext()) {
            if (depth_ > 0 && *next_ != '<') {
                next_ = TiXmlText("").Parse(next_, nullptr, encoding_);
            } else if (depth_ > 0 && next_[1] == '/') {
                --depth_;
                skipEndOfTag();
            } else if (const std::unique_ptr<TiXmlNode> node{Identify(next_, encoding_)}; !node) {
                break;
            } else if (!node->ToElement()) {
                skipLeaf(*node);
            } else if (depth_ == kMaxXmlDepth || !skipStartTag()) {
                return false;
            }
        }
        return true;
    }

private:
    bool findNext() {
        next_ = SkipWhiteSpace(next_, encoding_);
        return next_ && *next_;
    }

    void skipEndOfTag() {
        const char* bracket = std::strchr(next_, '>');
        next_ = bracket ? bracket + 1 : nullptr;
    }

    // False when it has too many attributes.
    bool skipStartTag() {
        std::string name;
        next_ = ReadName(SkipWhiteSpace(next_ + 1, encoding_), &name, encoding_);
        for (int attributes = 0; findNext(); ++attributes) {
            if (*next_ == '>' || *next_ == '/') {
                depth_ += *next_ == '>' ? 1 : 0;
                skipEndOfTag();
                break;
            }
            if (attributes == kMaxXmlAttributes) {
                return false;
            }
            next_ = TiXmlAttribute().Parse(next_, nullptr, encoding_);
        }
        return true;
    }

    void skipLeaf(TiXmlNode& node) {
        next_ = node.Parse(next_, nullptr, encoding_);
        // The first declaration at the top settles the encoding, and with it what counts as white space.
        if (depth_ == 0 && encoding_ == TIXML_ENCODING_UNKNOWN && node.ToDeclaration()) {
            const char* name = node.ToDeclaration()->Encoding();
            const bool utf8 = !*name || StringEqual(name, "UTF-8", true, encoding_) ||
                              StringEqual(name, "UTF8", true, encoding_);
            encoding_ = utf8 ? TIXML_ENCODING_UTF8 : TIXML_ENCODING_LEGACY;
        }
    }

    const char* next_;  // null after a syntax error
    TiXmlEncoding encoding_;
    int depth_ = 0;
};

// Prints as TinyXML does in stream mode, with no indentation and no line breaks, but escapes names, values
// and text itself. Releases of TinyXML differ there: some leave an ampersand that "#x" follows as it stands,
// so that a value which held such a text would come back changed, or not parse at all.
class CCompactPrinter final : public TiXmlVisitor {
public:
    const std::string& text() const { return text_; }

    bool VisitEnter(const TiXmlElement& element, const TiXmlAttribute* attribute) override {
        text_ += '<';
        text_ += element.Value();
        for (; attribute; attribute = attribute->Next()) {
            // The quote that TinyXML chooses, so that the text is the one that it prints.
            const std::string& value = attribute->ValueStr();
            const char quote = value.find('"') == value.npos ? '"' : '\'';
            text_ += ' ';
            escape(attribute->NameTStr());
            text_ += '=';
            text_ += quote;
            escape(value);
            text_ += quote;
        }
        text_ += element.NoChildren() ? " />" : ">";
        return true;
    }

    bool VisitExit(const TiXmlElement& element) override {
        if (!element.NoChildren()) {
            text_ += "</";
            text_ += element.Value();
            text_ += '>';
        }
        return true;
    }

    bool Visit(const TiXmlText& node) override {
        if (node.CDATA()) {
            text_ += "<![CDATA[";
            text_ += node.Value();
            text_ += "]]>";
        } else {
            escape(node.ValueStr());
        }
        return true;
    }

    // Written as it stands, as TinyXML does.
    bool Visit(const TiXmlDeclaration& node) override {
        node.Print(nullptr, 0, &text_);
        return true;
    }

    bool Visit(const TiXmlComment& node) override {
        text_ += "<!--";
        text_ += node.Value();
        text_ += "-->";
        return true;
    }

    bool Visit(const TiXmlUnknown& node) override {
        text_ += '<';
        text_ += node.Value();
        text_ += '>';
        return true;
    }

private:
    // Every ampersand becomes a reference, and so do the other markup characters and the control characters.
    void escape(std::string_view raw) {
        static constexpr char kHex[] = "0123456789ABCDEF";
        for (const char c : raw) {
            const auto code = static_cast<unsigned char>(c);
            if (const char* entity = c == '&'    ? "&amp;"
                                     : c == '<'  ? "&lt;"
                                     : c == '>'  ? "&gt;"
                                     : c == '"'  ? "&quot;"
                                     : c == '\'' ? "&apos;"
                                                 : nullptr) {
                text_ += entity;
            } else if (code < 0x20) {
                text_ += "&#x";
                text_ += kHex[code >> 4];
                text_ += kHex[code & 0xF];
                text_ += ';';
            } else {
                text_ += c;
            }
        }
    }

    std::string text_;
};

}  // namespace

std::unique_ptr<TiXmlDocument> parseSettings(std::wstring_view text) {
    // The conversion gives only whole UTF-8 sequences. TinyXML would read past the end of a broken one.
    const std::string narrow = wstringToUtf8(text);
    if (!CLimitCheck(narrow).passes()) {
        return nullptr;
    }
    auto document = std::make_unique<TiXmlDocument>();
    document->Parse(narrow.c_str(), nullptr, TIXML_ENCODING_UNKNOWN);
    return document->Error() ? nullptr : std::move(document);
}

std::optional<GUID> guidOf(const TiXmlElement& element) {
    const char* text = element.Attribute("guid");
    return text ? std::optional(parseGuid(utf8ToWString(text).c_str()).value_or(GUID_NULL)) : std::nullopt;
}

std::vector<std::pair<GUID, const TiXmlElement*>> childrenWithGuid(const TiXmlElement& parent,
                                                                   const char* name) {
    std::vector<std::pair<GUID, const TiXmlElement*>> children;
    for (auto* child = parent.FirstChildElement(name); child; child = child->NextSiblingElement(name)) {
        if (const auto id = guidOf(*child)) {
            children.emplace_back(*id, child);
        }
    }
    return children;
}

std::wstring printCompact(const TiXmlElement& element) {
    CCompactPrinter printer;
    element.Accept(&printer);
    return utf8ToWString(printer.text());
}

std::wstring escapeAttribute(std::wstring_view text) {
    std::wstring escaped;
    for (const wchar_t& c : text) {
        escaped += c == L'"' ? L"&quot;" : c == L'&' ? L"&amp;" : std::wstring_view(&c, 1);
    }
    return escaped;
}

}  // namespace vnbase
