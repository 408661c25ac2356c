// The icon table: every HICON this layer made, each holding its image.
#include "images.h"

#include <set>

namespace user::detail {

namespace {
std::mutex& IconLock() {
    static std::mutex m;
    return m;
}
std::set<IconObj*>& Icons() {
    // Allocated once and not deleted, so code that runs during static destruction can still look
    // up icons.
    static auto* s = new std::set<IconObj*>;
    return *s;
}
}  // namespace

HICON NewIcon(const QImage& image, bool isIcon, int hotX, int hotY, bool shared) {
    // The record is filled in completely before it enters the table, so other threads cannot find
    // a half-made icon.
    auto* icon = new IconObj;
    icon->image = image.convertToFormat(QImage::Format_ARGB32);
    icon->icon = isIcon;
    icon->hotX = hotX;
    icon->hotY = hotY;
    icon->shared = shared;
    std::lock_guard<std::mutex> g(IconLock());
    Icons().insert(icon);
    return reinterpret_cast<HICON>(icon);
}

QImage IconPixels(HICON handle) {
    std::lock_guard<std::mutex> g(IconLock());
    auto* icon = reinterpret_cast<IconObj*>(handle);
    // Membership is checked by pointer value before anything is read through it, so a stale handle
    // is rejected without being dereferenced.
    if (!handle || !Icons().count(icon)) return QImage();
    return icon->image;
}

bool IconInfoOf(HICON handle, IconObj* out) {
    std::lock_guard<std::mutex> g(IconLock());
    auto* icon = reinterpret_cast<IconObj*>(handle);
    if (!handle || !Icons().count(icon)) return false;
    *out = *icon;
    return true;
}

bool FreeIcon(HICON handle) {
    std::lock_guard<std::mutex> g(IconLock());
    auto* icon = reinterpret_cast<IconObj*>(handle);
    if (!handle || !Icons().count(icon)) return false;
    // Reports success without deleting, which keeps the handles cached by StockIcon and LoadIcon
    // valid.
    if (icon->shared) return true;
    Icons().erase(icon);
    delete icon;
    return true;
}

}  // namespace user::detail
