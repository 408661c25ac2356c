#pragma once
// A small XML reader for profile text: elements and attributes only. It reads outside
// input, so every step is bounded by the text's length and by fixed limits on depth,
// element count and attribute count; text content between elements is skipped.
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace dshow::filters {

struct XmlElement {
    std::u16string name;
    std::vector<std::pair<std::u16string, std::u16string>> attributes;
    std::vector<XmlElement> children;

    // Names compare without regard to ASCII case, as profile writers spell them variously.
    const std::u16string* Attribute(std::u16string_view attribute) const;
    const XmlElement* Child(std::u16string_view element) const;
};

bool SameNameNoCase(std::u16string_view a, std::u16string_view b);

// Parses one document (an optional <?xml ...?> prolog, comments, one root element).
// False for anything malformed, truncated or beyond the limits.
bool ParseXml(std::u16string_view text, XmlElement* root);

}  // namespace dshow::filters
