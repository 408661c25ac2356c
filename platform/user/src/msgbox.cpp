// The one message box of the process, and the test hook that answers it.
#include "internal.h"

#include <QCoreApplication>
#include <QGuiApplication>

#include <deque>

using namespace user::detail;

namespace user::detail {
int ShowMessageBoxDialog(HWND owner, const std::string& text, const std::string& caption, UINT type);
}

namespace {
std::mutex g_lock;
std::deque<int> g_answers;
std::vector<ShownMessageBox> g_shown;
int g_auto = -1;  // -1: decided by the platform

int DefaultAnswer(UINT type) {
    static const int buttons[7][3] = {
        {IDOK, 0, 0},     {IDOK, IDCANCEL, 0},    {IDABORT, IDRETRY, IDIGNORE},      {IDYES, IDNO, IDCANCEL},
        {IDYES, IDNO, 0}, {IDRETRY, IDCANCEL, 0}, {IDCANCEL, IDTRYAGAIN, IDCONTINUE}};
    UINT kind = type & MB_TYPEMASK;
    if (kind > MB_CANCELTRYCONTINUE) kind = MB_OK;
    UINT def = (type & MB_DEFMASK) >> 8;
    if (def > 2 || !buttons[kind][def]) def = 0;
    return buttons[kind][def];
}
}  // namespace

int MessageBox(HWND owner, LPCSTR text, LPCSTR caption, UINT type) {
    ShownMessageBox box{owner, caption ? caption : "Error", text ? text : "", type, 0};
    bool answered = false;
    bool autoAnswer;
    {
        std::lock_guard<std::mutex> g(g_lock);
        if (!g_answers.empty()) {
            box.answer = g_answers.front();
            g_answers.pop_front();
            answered = true;
        }
        autoAnswer = g_auto >= 0 ? g_auto != 0 : true;
    }
    if (!answered && g_auto < 0) autoAnswer = !EnsureApp() || OnOffscreenPlatform();
    else if (!answered && !autoAnswer)
        EnsureApp();  // a box to be shown needs the application, even as the process's first window
    if (!answered && autoAnswer) {
        box.answer = DefaultAnswer(type);
    } else if (!answered && IsGuiThread()) {
        box.answer = ShowMessageBoxDialog(owner, box.text, box.caption, type);
    } else if (!answered && !QCoreApplication::instance()) {
        box.answer = DefaultAnswer(type);
    } else if (!answered) {
        // Windows are shown and painted on the GUI thread: a box asked for by
        // another thread runs there while the asking thread waits for the answer.
        int answer = DefaultAnswer(type);
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [&] {
                answer = ShowMessageBoxDialog(
                    IsWindow(owner) && GetWindowThreadProcessId(owner, nullptr) == CurrentThreadId() ? owner : nullptr,
                    box.text, box.caption, type);
            },
            Qt::BlockingQueuedConnection);
        box.answer = answer;
    }
    std::lock_guard<std::mutex> g(g_lock);
    g_shown.push_back(box);
    return box.answer;
}

void UserQueueMessageBoxAnswer(int answer) {
    std::lock_guard<std::mutex> g(g_lock);
    g_answers.push_back(answer);
}

std::vector<ShownMessageBox> UserTakeShownMessageBoxes() {
    std::lock_guard<std::mutex> g(g_lock);
    std::vector<ShownMessageBox> out;
    out.swap(g_shown);
    return out;
}

void UserSetMessageBoxAutoAnswer(BOOL autoAnswer) {
    std::lock_guard<std::mutex> g(g_lock);
    g_auto = autoAnswer ? 1 : 0;
}
