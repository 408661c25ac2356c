// Task-memory copies of UTF-16 strings.
#include <cstring>
#include "com/com.h"

namespace com {

LPOLESTR CoTaskStrDup(const std::u16string& text) {
    auto* p = static_cast<LPOLESTR>(CoTaskMemAlloc((text.size() + 1) * sizeof(OLECHAR)));
    if (!p) return nullptr;
    std::memcpy(p, text.data(), text.size() * sizeof(OLECHAR));
    p[text.size()] = 0;
    return p;
}

}  // namespace com
