// The open dialog's detail columns at its opening size: a file's size, type and date
// with its time read in full, and the name keeps room beside them.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <QApplication>
#include <QFileDialog>
#include <QFontMetrics>
#include <QHeaderView>
#include <QPixmap>
#include <QStyle>
#include <QTreeView>

#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "testing/temp_dir.h"
#include "user/test_hooks.h"
#include "user/user.h"
#include "win32/windows.h"

namespace {

using testing_support::TempDir;

// A file of `bytes` last changed at a late hour of a late day, local time: the widest
// digits a date and time show.
void MakeFile(const std::string& path, off_t bytes) {
    // The file starts empty and truncate() then stretches it, so any size is had without writing
    // that many bytes.
    TempDir::WriteFile(path, "");
    ASSERT_EQ(truncate(path.c_str(), bytes), 0);
    std::tm when{};
    when.tm_year = 2026 - 1900;
    when.tm_mon = 11;
    when.tm_mday = 28;
    when.tm_hour = 23;
    when.tm_min = 58;
    when.tm_sec = 58;
    // A negative tm_isdst lets mktime() work out whether daylight saving applies, so the hour
    // stays 23 in whatever zone the test runs.
    when.tm_isdst = -1;
    const timeval times[2] = {{std::mktime(&when), 0}, {std::mktime(&when), 0}};
    ASSERT_EQ(utimes(path.c_str(), times), 0);
}

struct Column {
    int width;
    std::vector<std::string> texts;
    std::vector<int> needed;  // each text's width with the cell's margins
};

TEST(FileDialogColumns, SizeTypeAndDateReadInFullAtTheOpeningSize) {
    TempDir tmp;
    // 1048552 bytes, 24 short of 1048576, so the size still needs four digits before the next unit
    // takes over.
    MakeFile(tmp.file("Capture 2026-12-18 10-20-30.mpg"), 1023 * 1024 + 1000);  // just under a MiB
    MakeFile(tmp.file("holiday.wmv"), 231957);
    MakeFile(tmp.file("interview.avi"), 88);
    CreateDirectory(tmp.file("Older recordings").c_str(), nullptr);
    // The literal spells one NUL after the last pattern, and the one C adds makes the pair that
    // ends the block.
    static const char filter[] =
        "Video files(*.mpg,*.wmv,*.avi)\0*.mpg;*.mpeg;*.wmv;*.avi;*.mp4\0all files(*.*)\0*.*\0";
    char names[1024] = {};
    OPENFILENAME ofn{};
    ofn.lStructSize = sizeof ofn;
    ofn.lpstrFilter = filter;
    ofn.lpstrFile = names;
    ofn.nMaxFile = sizeof names;
    ofn.lpstrInitialDir = tmp.path().c_str();
    ofn.lpstrTitle = "Add";
    ofn.Flags = OFN_ALLOWMULTISELECT | OFN_FILEMUSTEXIST | OFN_EXPLORER;

    // Filled in while the dialog is up and checked after it has closed, so these must outlive the
    // callback.
    Column columns[4] = {};
    int rows = 0, nameRoom = 0;
    bool detailShown = false;
    // Queued beforehand because GetOpenFileName does not return until the dialog closes. A failed
    // ASSERT inside leaves only the lambda; rows then stays 0 and the row check below stops the
    // test.
    UserQueueFileDialogInspect([&](const UserFileDialogView&) {
        UserProcessPending();
        QFileDialog* dialog = nullptr;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* d = qobject_cast<QFileDialog*>(w); d && d->isVisible()) dialog = d;
        ASSERT_TRUE(dialog);
        auto* tree = dialog->findChild<QTreeView*>(QStringLiteral("treeView"));
        ASSERT_TRUE(tree);
        detailShown = tree->isVisible();
        const QFontMetrics metrics(tree->font());
        // The style's margin plus one pixel, on both sides of the text: a margin of 2 gives 2 * (2
        // + 1) = 6 pixels.
        const int margins = 2 * (tree->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, tree) + 1);
        const QModelIndex root = tree->rootIndex();
        rows = tree->model()->rowCount(root);
        for (int c = 0; c < 4; ++c) {
            columns[c].width = tree->header()->sectionSize(c);
            for (int r = 0; r < rows; ++r) {
                const QString text = tree->model()->index(r, c, root).data().toString();
                columns[c].texts.push_back(text.toStdString());
                columns[c].needed.push_back(metrics.horizontalAdvance(text) + margins);
            }
        }
        // Room for the name is measured in average characters: at 7 pixels each, 24 of them ask
        // for 168.
        nameRoom = metrics.averageCharWidth() * 24;
        if (const char* dir = std::getenv("LUMETRA_GRAB_DIR"); dir && *dir)
            dialog->grab().save(QString::fromUtf8(dir) + QStringLiteral("/file_dialog_columns.png"));
    });
    UserQueueFileDialogCancel();
    EXPECT_FALSE(GetOpenFileName(&ofn));

    EXPECT_TRUE(detailShown) << "the dialog opens in its detail view";
    // Three files that match the filter, and the folder. Without this check an empty list would
    // pass the loops below.
    ASSERT_EQ(rows, 4);
    const char* const columnNames[4] = {"name", "size", "type", "date"};
    // Starts past the name, which may be cut when long and is held only to nameRoom.
    for (int c = 1; c < 4; ++c) {
        SCOPED_TRACE(columnNames[c]);
        for (size_t r = 0; r < columns[c].texts.size(); ++r)
            EXPECT_GE(columns[c].width, columns[c].needed[r]) << "\"" << columns[c].texts[r] << "\" is cut";
    }
    EXPECT_GE(columns[0].width, nameRoom) << "the name keeps room for some twenty-four characters";
}

}  // namespace
