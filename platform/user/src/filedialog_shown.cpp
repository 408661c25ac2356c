// The open and save dialog a person sees: Qt's own file dialog widget in a modal
// loop of the window layer, its questions asked through MessageBox, and the steps
// tests queue to drive it.
#include "filedialog_shown.h"

#include "host.h"

#include <QComboBox>
#include <QDateTime>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QListView>
#include <QLocale>
#include <QMimeDatabase>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QSet>
#include <QStyle>
#include <QTimer>
#include <QTreeView>
#include <QWindow>

#include <algorithm>
#include <deque>

using namespace user::detail;

// ---- the steps tests queue ----

namespace {
struct Step {
    enum Kind { Inspect, Type, Filter, Accept, Cancel } kind;
    std::string text;
    int index = 0;
    std::function<void(const UserFileDialogView&)> look;
};
user::detail::StepQueue<Step> g_steps;

void Queue(Step step) { g_steps.Push(std::move(step)); }
}  // namespace

void UserQueueFileDialogInspect(std::function<void(const UserFileDialogView&)> look) {
    Queue({Step::Inspect, {}, 0, std::move(look)});
}
void UserQueueFileDialogType(const char* text) { Queue({Step::Type, text ? text : "", 0, {}}); }
void UserQueueFileDialogFilter(int index) { Queue({Step::Filter, {}, index, {}}); }
void UserQueueFileDialogAccept() { Queue({Step::Accept, {}, 0, {}}); }
void UserQueueFileDialogCancel() { Queue({Step::Cancel, {}, 0, {}}); }

bool user::detail::FileDialogStepsQueued() { return !g_steps.Empty(); }

// ---- the dialog ----

namespace {

QString Normal(const QString& path) { return QDir::cleanPath(QFileInfo(path).absoluteFilePath()); }

// "Movies (*.mpg *.avi)": the form Qt reads; the dialog shows only the name.
QStringList QtFilters(const std::vector<FileFilter>& filters) {
    QStringList out;
    for (const FileFilter& f : filters) {
        QStringList patterns;
        for (const std::string& p : f.patterns) patterns << QString::fromStdString(p);
        out << QStringLiteral("%1 (%2)").arg(QString::fromStdString(f.name), patterns.join(QLatin1Char(' ')));
    }
    return out;
}

class ShownDialog : public QFileDialog {
public:
    explicit ShownDialog(const FileDialogSetup& setup) : setup_(setup), qtFilters_(QtFilters(setup.filters)) {
        // Qt's own widget, not the desktop's: its questions and its steps are ours.
        setOption(QFileDialog::DontUseNativeDialog);
        setOption(QFileDialog::HideNameFilterDetails);
        // Asked by accept(), once the default extension is on the name.
        setOption(QFileDialog::DontConfirmOverwrite);
        setAcceptMode(setup.save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
        setFileMode(!setup.save && (setup.flags & OFN_ALLOWMULTISELECT) ? QFileDialog::ExistingFiles
                                                                        : QFileDialog::AnyFile);
        setWindowTitle(QString::fromStdString(setup.title));
        setViewMode(QFileDialog::Detail);
        if (auto* model = findChild<QFileSystemModel*>(QStringLiteral("qt_filesystem_model")))
            connect(model, &QFileSystemModel::directoryLoaded, this, [this](const QString& path) {
                loaded_.insert(Normal(path));
                SizeDetailColumns();
            });
        setDirectory(QString::fromStdString(setup.folder));
        if (!qtFilters_.isEmpty()) {
            setNameFilters(qtFilters_);
            if (setup.filter >= 0 && setup.filter < qtFilters_.size()) selectNameFilter(qtFilters_[setup.filter]);
        }
        if (!setup.name.empty()) selectFile(QString::fromStdString(setup.name));
        SizeDetailColumns();
    }

    // Once shown and laid out: wide enough that the name column keeps room beside the
    // detail columns read in full, within the screen. True when it grew.
    bool WidenForDetailColumns() {
        auto* tree = findChild<QTreeView*>(QStringLiteral("treeView"));
        if (!tree) return false;
        const int needed = DetailColumnsWidth() + tree->fontMetrics().averageCharWidth() * kNameChars +
                           tree->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, tree);
        const int inner = tree->viewport()->width();
        if (inner <= 0 || inner >= needed) return false;
        int width = this->width() + needed - inner;
        if (QScreen* screen = QGuiApplication::primaryScreen())
            width = std::min(width, screen->availableGeometry().width());
        if (width <= this->width()) return false;
        resize(width, height());
        return true;
    }

    std::vector<std::string> chosen;

    int ChosenFilter() const {
        auto* combo = findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
        return combo && !qtFilters_.isEmpty() ? combo->currentIndex() : -1;
    }

    // Up as a person meets it: active, with the folder shown read.
    bool Ready() const { return isActiveWindow() && loaded_.contains(Normal(directory().absolutePath())); }

    UserFileDialogView View() const {
        UserFileDialogView v{};
        v.title = windowTitle().toStdString();
        v.folder = directory().absolutePath().toStdString();
        if (auto* combo = findChild<QComboBox*>(QStringLiteral("fileTypeCombo")))
            for (int i = 0; i < combo->count(); ++i) v.filters.push_back(combo->itemText(i).toStdString());
        v.filter = ChosenFilter();
        if (auto* list = findChild<QListView*>(QStringLiteral("listView"))) {
            const QAbstractItemModel* model = list->model();
            const auto* files = qobject_cast<const QFileSystemModel*>(model);
            const QModelIndex root = list->rootIndex();
            for (int row = 0; model && row < model->rowCount(root); ++row) {
                const QModelIndex item = model->index(row, 0, root);
                std::string name = model->data(item).toString().toStdString();
                if (files && files->isDir(item)) name += '/';
                v.listed.push_back(name);
            }
        }
        if (auto* edit = findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))) {
            v.name = edit->text().toStdString();
            v.typing = isActiveWindow() && edit->hasFocus();
        }
        return v;
    }

    // As typing does: into the focused name box, the name replacing any file picked in the list.
    void Type(const std::string& text) {
        auto* edit = findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        if (!edit) return;
        activateWindow();
        edit->setFocus(Qt::OtherFocusReason);
        if (auto* list = findChild<QListView*>(QStringLiteral("listView"))) list->clearSelection();
        edit->setText(QString::fromStdString(text));
    }

    void ChooseFilter(int index) {
        if (index >= 0 && index < qtFilters_.size()) selectNameFilter(qtFilters_[index]);
    }

    // The Open or Save button, when it can be pressed.
    void PressAccept() {
        auto* box = findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
        if (!box) return;
        for (QAbstractButton* b : box->buttons())
            if (box->buttonRole(b) == QDialogButtonBox::AcceptRole && b->isEnabled()) {
                b->click();
                return;
            }
    }

    void accept() override {
        const QStringList files = Named();
        if (files.isEmpty()) return;
        // A folder typed or picked is opened, as the dialog's own button does.
        if (files.size() == 1 && QFileInfo(files.first()).isDir()) {
            QFileDialog::accept();
            return;
        }
        // The default extension goes on a name without one: always when saving, and
        // when opening only where the name as it stands names no file.
        std::vector<std::string> paths;
        for (const QString& f : files) {
            const std::string path = f.toStdString();
            paths.push_back(setup_.save || !QFileInfo::exists(f)
                                ? WithDefaultExtension(path, setup_.defaultExtension.c_str())
                                : path);
        }
        const DWORD flags = setup_.flags;
        for (const std::string& path : paths) {
            const QFileInfo info(QString::fromStdString(path));
            if ((flags & (OFN_PATHMUSTEXIST | OFN_FILEMUSTEXIST)) && !info.dir().exists()) {
                Ask(path + "\nPath does not exist.\nCheck the path and try again.", MB_OK | MB_ICONWARNING);
                return;
            }
            if ((flags & OFN_FILEMUSTEXIST) && !info.exists()) {
                Ask(info.fileName().toStdString() + "\nFile not found.\nCheck the file name and try again.",
                    MB_OK | MB_ICONWARNING);
                return;
            }
        }
        if (setup_.save && (flags & OFN_OVERWRITEPROMPT)) {
            const QFileInfo info(QString::fromStdString(paths.front()));
            if (info.exists() && Ask(info.fileName().toStdString() + " already exists.\nDo you want to replace it?",
                                     MB_YESNO | MB_ICONWARNING | MB_DEFBUTTON2) != IDYES)
                return;
        }
        chosen = std::move(paths);
        QDialog::accept();
    }

private:
    static constexpr int kNameChars = 28;  // the room the name column keeps at least

    // Size, type and date read in full: each detail column as wide as the longest of its
    // texts in the view's font (the entries listed, and the widest a size or a date with
    // its time can be), the name column taking the rest. Columns only grow.
    void SizeDetailColumns() {
        auto* tree = findChild<QTreeView*>(QStringLiteral("treeView"));
        if (!tree || !tree->model() || tree->model()->columnCount(tree->rootIndex()) < 4) return;
        QHeaderView* header = tree->header();
        const QFontMetrics metrics(tree->font());
        // The cell's text margins on both sides, and a little air.
        const int padding = 2 * (tree->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, tree) + 1) +
                            metrics.averageCharWidth();
        int widths[4] = {};
        auto widen = [&](int column, const QString& text) {
            widths[column] = std::max(widths[column], metrics.horizontalAdvance(text) + padding);
        };
        const QLocale locale = QLocale::system();
        widen(1, locale.formattedDataSize(1023));
        for (qint64 unit = 1024; unit <= (qint64(1) << 40); unit *= 1024)
            widen(1, locale.formattedDataSize(1023 * unit + unit * 99 / 100));
        QMimeDatabase types;
        for (const FileFilter& filter : setup_.filters)
            for (const std::string& pattern : filter.patterns)
                if (pattern.size() > 2 && pattern.compare(0, 2, "*.") == 0 && pattern.find('*', 2) == std::string::npos)
                    widen(2, types
                                 .mimeTypeForFile(QString::fromStdString("x" + pattern.substr(1)),
                                                  QMimeDatabase::MatchExtension)
                                 .comment());
        for (const QDateTime& when :
             {QDateTime(QDate(2028, 12, 28), QTime(23, 58, 58)), QDateTime(QDate(2028, 9, 30), QTime(20, 58, 58))})
            widen(3, locale.toString(when, QLocale::ShortFormat));
        const QAbstractItemModel* model = tree->model();
        const QModelIndex root = tree->rootIndex();
        for (int row = 0; row < model->rowCount(root); ++row)
            for (int column = 1; column <= 3; ++column)
                widen(column, model->index(row, column, root).data().toString());
        header->setStretchLastSection(false);
        header->setSectionResizeMode(0, QHeaderView::Stretch);
        for (int column = 1; column <= 3; ++column) {
            widths[column] = std::max(widths[column], header->sectionSizeHint(column));
            header->setSectionResizeMode(column, QHeaderView::Interactive);
            if (header->sectionSize(column) < widths[column]) header->resizeSection(column, widths[column]);
        }
    }

    int DetailColumnsWidth() const {
        auto* tree = findChild<QTreeView*>(QStringLiteral("treeView"));
        if (!tree) return 0;
        int width = 0;
        for (int column = 1; column <= 3; ++column) width += tree->header()->sectionSize(column);
        return width;
    }

    // The files the name box names ("a.mpg" or "\"a.mpg\" \"b.mpg\""), as a person
    // sees them there; the dialog's own choice when the box is empty. Qt would take
    // the files picked in the list instead, dropping a typed name that is missing.
    QStringList Named() const {
        auto* edit = findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        const QString text = edit ? edit->text().trimmed() : QString();
        if (text.isEmpty()) return selectedFiles();
        QStringList names;
        if (text.startsWith(QLatin1Char('"'))) {
            const QStringList parts = text.split(QLatin1Char('"'));
            for (int i = 1; i < parts.size(); i += 2)
                if (!parts[i].isEmpty()) names << parts[i];
        } else {
            names << text;
        }
        QStringList paths;
        for (const QString& name : names)
            paths << (QDir::isAbsolutePath(name) ? name : directory().absoluteFilePath(name));
        return paths;
    }

    // The question belongs to this dialog: it takes no input until answered.
    int Ask(const std::string& text, UINT type) {
        const QPointer<QWidget> focused = focusWidget();
        setEnabled(false);
        const int answer = MessageBox(nullptr, text.c_str(), setup_.title.c_str(), type);
        setEnabled(true);
        // The keys come back where they went before the question.
        activateWindow();
        if (focused) focused->setFocus(Qt::OtherFocusReason);
        return answer;
    }

    const FileDialogSetup& setup_;
    const QStringList qtFilters_;
    QSet<QString> loaded_;
};

constexpr int kStepPauseMs = 30;
constexpr int kReadyWaitMs = 10000;

void RunSteps(ShownDialog* dialog, int waitedMs) {
    if (!dialog->isVisible()) return;
    // A person acts once the dialog has the keys and its folder is listed; a dialog
    // that never gets there does not hold the steps up forever.
    if (!dialog->Ready() && waitedMs < kReadyWaitMs) {
        QTimer::singleShot(kStepPauseMs, dialog, [dialog, waitedMs] { RunSteps(dialog, waitedMs + kStepPauseMs); });
        return;
    }
    Step step;
    if (!g_steps.Take(&step)) {
        if (OnOffscreenPlatform()) dialog->reject();
        return;
    }
    switch (step.kind) {
        case Step::Inspect:
            if (step.look) step.look(dialog->View());
            break;
        case Step::Type:
            dialog->Type(step.text);
            break;
        case Step::Filter:
            dialog->ChooseFilter(step.index);
            break;
        case Step::Accept:
            dialog->PressAccept();
            break;
        case Step::Cancel:
            dialog->reject();
            break;
    }
    QTimer::singleShot(kStepPauseMs, dialog, [dialog] { RunSteps(dialog, 0); });
}

// Over the owner's middle, else the screen's, kept on the screen.
void Place(QWidget* dialog, HWND owner) {
    QRect area;
    if (QScreen* screen = QGuiApplication::primaryScreen()) area = screen->availableGeometry();
    QPoint middle = area.center();
    RECT r{};
    if (owner && GetWindowRect(owner, &r)) middle = QPoint((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    QRect frame(QPoint(0, 0), dialog->size());
    frame.moveCenter(middle);
    if (!area.isEmpty()) {
        frame.moveRight(std::min(frame.right(), area.right()));
        frame.moveBottom(std::min(frame.bottom(), area.bottom()));
        frame.moveLeft(std::max(frame.left(), area.left()));
        frame.moveTop(std::max(frame.top(), area.top()));
    }
    dialog->move(frame.topLeft());
}

// The window manager keeps the dialog above its owner.
void KeepAbove(QWidget* dialog, HWND owner) {
    QWindow* ownerWindow = nullptr;
    {
        std::lock_guard<std::recursive_mutex> g(Lock());
        Window* w = Find(owner);
        if (w && w->widget) ownerWindow = w->widget->windowHandle();
    }
    dialog->winId();
    if (ownerWindow && dialog->windowHandle()) dialog->windowHandle()->setTransientParent(ownerWindow);
}

}  // namespace

std::vector<std::string> user::detail::ShowFileDialog(const FileDialogSetup& setup, int* filter) {
    ShownDialog dialog(setup);
    HWND owner = setup.owner ? TopLevelOf(setup.owner) : nullptr;
    dialog.resize(dialog.sizeHint().expandedTo(QSize(620, 420)));
    Place(&dialog, owner);
    if (owner) KeepAbove(&dialog, owner);

    // As a common dialog does: the owner takes no input, the thread's messages still run.
    const bool ownerEnabled = owner && IsWindowEnabled(owner);
    if (ownerEnabled) EnableWindow(owner, FALSE);
    bool done = false;
    const DWORD thread = CurrentThreadId();
    QObject::connect(&dialog, &QDialog::finished, [&done, thread] {
        done = true;
        PostThreadMessage(thread, WM_NULL, 0, 0);  // wakes the loop below
    });
    dialog.show();
    if (dialog.WidenForDetailColumns()) Place(&dialog, owner);
    // Keys go to the dialog, also with no window manager to hand it the focus.
    dialog.activateWindow();
    QTimer::singleShot(kStepPauseMs, &dialog, [&dialog] { RunSteps(&dialog, 0); });
    MSG msg;
    bool quit = false;
    int quitCode = 0;
    while (!done) {
        if (!GetMessage(&msg, nullptr, 0, 0)) {
            quit = true;
            quitCode = static_cast<int>(msg.wParam);
            dialog.reject();
            break;
        }
        TranslateMessage(&msg);
        DispatchMessage(&msg);
    }
    if (ownerEnabled) EnableWindow(owner, TRUE);
    dialog.hide();
    if (owner && IsWindow(owner)) SetActiveWindow(owner);
    // A quit message ends the dialog and goes on to the loop outside it.
    if (quit) PostQuitMessage(quitCode);
    if (filter) *filter = dialog.ChosenFilter();
    return dialog.result() == QDialog::Accepted ? dialog.chosen : std::vector<std::string>();
}
