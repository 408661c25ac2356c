// Keeping the display awake: the screen-saver switch and the execution state
// share one desktop inhibit request, held while either asks for it.
#include "internal.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusReply>

#include <mutex>

using namespace user::detail;

namespace {

std::mutex g_mutex;
bool g_screenSaverOff = false;
EXECUTION_STATE g_state = ES_CONTINUOUS;
bool g_held = false;
uint g_cookie = 0;  // 0: no request is held on the bus
constexpr int kCallTimeoutMs = 2000;

QDBusMessage Call(const char* method, const QList<QVariant>& args) {
    QDBusMessage m = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.ScreenSaver"), QStringLiteral("/org/freedesktop/ScreenSaver"),
        QStringLiteral("org.freedesktop.ScreenSaver"), QString::fromLatin1(method));
    m.setArguments(args);
    return QDBusConnection::sessionBus().call(m, QDBus::Block, kCallTimeoutMs);
}

// Takes or lets go of the inhibit so that it is held exactly while wanted.
void UpdateInhibit() {
    const bool want = g_screenSaverOff || (g_state & (ES_DISPLAY_REQUIRED | ES_SYSTEM_REQUIRED)) != 0;
    if (want == g_held) return;
    g_held = want;
    EnsureApp();
    if (!QDBusConnection::sessionBus().isConnected()) return;
    if (want) {
        QString name = QCoreApplication::applicationName();
        QDBusReply<uint> reply =
            Call("Inhibit", {name.isEmpty() ? QStringLiteral("lumetra") : name, QStringLiteral("Capturing video")});
        g_cookie = reply.isValid() ? reply.value() : 0;
    } else if (g_cookie) {
        Call("UnInhibit", {g_cookie});
        g_cookie = 0;
    }
}

}  // namespace

namespace user::detail {

BOOL ScreenSaverActive() {
    std::lock_guard<std::mutex> lock(g_mutex);
    return g_screenSaverOff ? FALSE : TRUE;
}

void SetScreenSaverActive(bool active) {
    std::lock_guard<std::mutex> lock(g_mutex);
    g_screenSaverOff = !active;
    UpdateInhibit();
}

}  // namespace user::detail

EXECUTION_STATE SetThreadExecutionState(EXECUTION_STATE flags) {
    std::lock_guard<std::mutex> lock(g_mutex);
    const EXECUTION_STATE previous = g_state;
    // Without ES_CONTINUOUS the flags only reset the idle timers once: nothing to keep.
    if (flags & ES_CONTINUOUS) g_state = flags | ES_CONTINUOUS;
    UpdateInhibit();
    return previous;
}
