// The open and save dialogs over Qt's file dialog, answerable by tests.
#include "internal.h"

#include <QColorDialog>
#include <QFileDialog>
#include <QGuiApplication>

#include <cstring>
#include <deque>

using namespace user::detail;

namespace {
std::mutex g_lock;
std::deque<std::vector<std::string>> g_answers;
std::vector<std::string> g_shown;
thread_local DWORD t_error = 0;

// "Movies\0*.mpg;*.avi\0All\0*.*\0\0" -> "Movies (*.mpg *.avi);;All (*)"
QStringList Filters(LPCSTR filter) {
    QStringList out;
    for (const char* p = filter; p && *p;) {
        const char* name = p;
        p += strlen(p) + 1;
        if (!*p) break;
        QString patterns = QString::fromUtf8(p).replace(QLatin1Char(';'), QLatin1Char(' '));
        if (patterns == QLatin1String("*.*")) patterns = QStringLiteral("*");
        out << QStringLiteral("%1 (%2)").arg(QString::fromUtf8(name), patterns);
        p += strlen(p) + 1;
    }
    return out;
}

std::string BaseName(const std::string& path) {
    size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Puts the answer into the caller's buffers as the Win32 dialog does.
BOOL Deliver(LPOPENFILENAME ofn, const std::vector<std::string>& paths) {
    if (paths.empty()) return FALSE;
    std::string block;
    if (paths.size() == 1 || !(ofn->Flags & OFN_ALLOWMULTISELECT)) {
        block = paths[0];
        block.push_back('\0');
        size_t slash = paths[0].find_last_of('/');
        ofn->nFileOffset = static_cast<WORD>(slash == std::string::npos ? 0 : slash + 1);
        size_t dot = paths[0].find_last_of('.');
        ofn->nFileExtension = static_cast<WORD>(dot == std::string::npos || dot < ofn->nFileOffset ? 0 : dot + 1);
    } else {
        std::string folder = paths[0].substr(0, paths[0].find_last_of('/'));
        block = folder;
        block.push_back('\0');
        ofn->nFileOffset = static_cast<WORD>(folder.size() + 1);
        ofn->nFileExtension = 0;
        for (const std::string& p : paths) {
            block += BaseName(p);
            block.push_back('\0');
        }
    }
    block.push_back('\0');
    if (!ofn->lpstrFile || block.size() > ofn->nMaxFile) {
        // Too small: the first two bytes say how many are needed.
        if (ofn->lpstrFile && ofn->nMaxFile >= 2) {
            WORD need = static_cast<WORD>(std::min<size_t>(block.size(), 0xFFFF));
            memcpy(ofn->lpstrFile, &need, 2);
        }
        t_error = FNERR_BUFFERTOOSMALL;
        return FALSE;
    }
    memcpy(ofn->lpstrFile, block.data(), block.size());
    if (ofn->lpstrFileTitle && ofn->nMaxFileTitle > 0) {
        std::string title = BaseName(paths[0]);
        size_t n = std::min<size_t>(title.size(), ofn->nMaxFileTitle - 1);
        memcpy(ofn->lpstrFileTitle, title.data(), n);
        ofn->lpstrFileTitle[n] = 0;
    }
    return TRUE;
}

BOOL Run(LPOPENFILENAME ofn, bool save) {
    t_error = 0;
    if (!ofn || ofn->lStructSize < sizeof(OPENFILENAME)) {
        t_error = CDERR_INITIALIZATION;
        return FALSE;
    }
    std::vector<std::string> answer;
    bool answered = false;
    {
        std::lock_guard<std::mutex> g(g_lock);
        g_shown.push_back(ofn->lpstrTitle ? ofn->lpstrTitle : (save ? "Save As" : "Open"));
        if (!g_answers.empty()) {
            answer = g_answers.front();
            g_answers.pop_front();
            answered = true;
        }
    }
    if (!answered && EnsureApp() && QGuiApplication::platformName() != QLatin1String("offscreen") && IsGuiThread()) {
        QString dir = ofn->lpstrInitialDir ? QString::fromUtf8(ofn->lpstrInitialDir) : QString();
        if (ofn->lpstrFile && *ofn->lpstrFile) {
            QString start = QString::fromUtf8(ofn->lpstrFile);
            dir = dir.isEmpty() ? start : dir + QLatin1Char('/') + start;
        }
        QStringList filters = Filters(ofn->lpstrFilter);
        QString chosenFilter = ofn->nFilterIndex > 0 && static_cast<int>(ofn->nFilterIndex) <= filters.size()
                                   ? filters[static_cast<int>(ofn->nFilterIndex) - 1]
                                   : QString();
        QString caption = ofn->lpstrTitle ? QString::fromUtf8(ofn->lpstrTitle) : QString();
        QFileDialog::Options opts;
        if (!(ofn->Flags & OFN_OVERWRITEPROMPT)) opts |= QFileDialog::DontConfirmOverwrite;
        QStringList names;
        if (save) {
            QString n = QFileDialog::getSaveFileName(nullptr, caption, dir, filters.join(QStringLiteral(";;")),
                                                     &chosenFilter, opts);
            if (!n.isEmpty()) names << n;
        } else if (ofn->Flags & OFN_ALLOWMULTISELECT) {
            names = QFileDialog::getOpenFileNames(nullptr, caption, dir, filters.join(QStringLiteral(";;")),
                                                  &chosenFilter, opts);
        } else {
            QString n = QFileDialog::getOpenFileName(nullptr, caption, dir, filters.join(QStringLiteral(";;")),
                                                     &chosenFilter, opts);
            if (!n.isEmpty()) names << n;
        }
        for (const QString& n : names) answer.push_back(n.toStdString());
        int index = filters.indexOf(chosenFilter);
        if (index >= 0) ofn->nFilterIndex = static_cast<DWORD>(index + 1);
    }
    if (save && !answer.empty() && ofn->lpstrDefExt && *ofn->lpstrDefExt) {
        std::string& p = answer[0];
        std::string base = BaseName(p);
        if (base.find('.') == std::string::npos) p += std::string(".") + ofn->lpstrDefExt;
    }
    return Deliver(ofn, answer);
}
}  // namespace

BOOL GetOpenFileName(LPOPENFILENAME ofn) { return Run(ofn, false); }
BOOL GetSaveFileName(LPOPENFILENAME ofn) { return Run(ofn, true); }
DWORD CommDlgExtendedError() { return t_error; }

void UserQueueFileDialogAnswer(const std::vector<std::string>& paths) {
    std::lock_guard<std::mutex> g(g_lock);
    g_answers.push_back(paths);
}

std::vector<std::string> UserTakeShownFileDialogs() {
    std::lock_guard<std::mutex> g(g_lock);
    std::vector<std::string> out;
    out.swap(g_shown);
    return out;
}

namespace {
std::deque<std::pair<bool, COLORREF>> g_colors;
}

BOOL ChooseColor(LPCHOOSECOLOR cc) {
    t_error = 0;
    if (!cc || cc->lStructSize < sizeof(CHOOSECOLOR)) {
        t_error = CDERR_INITIALIZATION;
        return FALSE;
    }
    {
        std::lock_guard<std::mutex> g(g_lock);
        if (!g_colors.empty()) {
            auto [choose, color] = g_colors.front();
            g_colors.pop_front();
            if (choose) cc->rgbResult = color & 0xFFFFFF;
            return choose;
        }
    }
    if (!EnsureApp() || QGuiApplication::platformName() == QLatin1String("offscreen") || !IsGuiThread()) return FALSE;
    QColor initial = (cc->Flags & CC_RGBINIT) ? ToQColor(cc->rgbResult) : QColor(Qt::white);
    QColor c = QColorDialog::getColor(initial, nullptr);
    if (!c.isValid()) return FALSE;
    cc->rgbResult = RGB(c.red(), c.green(), c.blue());
    return TRUE;
}

void UserQueueColorAnswer(BOOL choose, COLORREF color) {
    std::lock_guard<std::mutex> g(g_lock);
    g_colors.emplace_back(choose != FALSE, color);
}
