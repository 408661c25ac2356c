// The process's one QApplication, made on first use, and the thread bookkeeping
// the message queues need.
#include "internal.h"
#include "host.h"
#include "devicewatch.h"

#include <QApplication>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QThread>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

#include <chrono>
#include <cstdlib>
#include <sys/syscall.h>
#include <unistd.h>

namespace user::detail {

namespace {
int g_argc = 1;
char g_arg0[] = "lumetra";
char* g_argv[] = {g_arg0, nullptr};
std::once_flag g_appOnce;
}  // namespace

bool OnOffscreenPlatform() { return QGuiApplication::platformName() == QLatin1String("offscreen"); }

bool EnsureApp() {
    if (QCoreApplication::instance()) return qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr;
    std::call_once(g_appOnce, [] {
        // Without a display there is nothing to show on: draw offscreen rather than abort.
        if (!std::getenv("QT_QPA_PLATFORM") && !std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY"))
            setenv("QT_QPA_PLATFORM", "offscreen", 1);
#if defined(__SANITIZE_ADDRESS__)
        // The font configuration library keeps caches for the life of the process
        // and never frees them; they are made here, once, and not counted as leaks.
        __lsan_disable();
#endif
        auto* app = new QApplication(g_argc, g_argv);
        app->setQuitOnLastWindowClosed(false);
        UseDefaultColormaps(app);
        {
            QFont probe(QStringLiteral("Sans Serif"));
            probe.setPixelSize(12);
            QFontMetrics(probe).horizontalAdvance(QStringLiteral("Ag"));
            QFontDatabase::families();
        }
#if defined(__SANITIZE_ADDRESS__)
        __lsan_enable();
#endif
        Pump::Instance();
        if (ThreadQueue* q = MyQueue()) q->gui = true;
        StartDeviceWatch();
    });
    return QCoreApplication::instance() != nullptr;
}

bool IsGuiThread() {
    QCoreApplication* app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

DWORD CurrentThreadId() { return static_cast<DWORD>(syscall(SYS_gettid)); }

DWORD Now() {
    using namespace std::chrono;
    return static_cast<DWORD>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

}  // namespace user::detail
