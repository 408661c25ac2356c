// The output-folder rules: names, paths, creating levels, asking first, and
// whether a folder takes new entries.
#include "skin_fixture.h"
#include "testing/temp_dir.h"
#include "ui/folder_rules.h"
#include "win32/windows.h"

#include <string>

namespace {

// The tests climb from single names to whole paths and then to the question put to the person. In
// the path functions 0 means success, 1 a path that breaks the rules and 2 a valid path that could
// not be created; ValidateOrCreateFolder adds -1 for a declined question. Answers to message boxes
// are queued before the call that shows them, and the shown boxes are taken after it, which
// empties the list for the next step.
TEST(FolderRules, FolderNames) {
    struct Case {
        const char* name;
        BOOL valid;
    } cases[] = {
        {"video", TRUE},   {"my video 2", TRUE}, {"a.b", TRUE},     {"x", TRUE},        {nullptr, FALSE},
        {"", FALSE},       {" video", FALSE},    {"video ", FALSE}, {"\tvideo", FALSE}, {".hidden", FALSE},
        {"video.", FALSE}, {"..", FALSE},        {"a\"b", FALSE},   {"a*b", FALSE},     {"a/b", FALSE},
        {"a:b", FALSE},    {"a<b", FALSE},       {"a>b", FALSE},    {"a?b", FALSE},     {"a\\b", FALSE},
        {"a|b", FALSE},
    };
    for (const Case& c : cases) EXPECT_EQ(IsValidFolderName(c.name), c.valid) << (c.name ? c.name : "(null)");
}

class FolderPaths : public testing_support::TempDirTest {};

TEST_F(FolderPaths, CheckingValidatesWithoutCreating) {
    const std::string base = tmp.path();
    struct Case {
        std::string path;
        int code;
    } cases[] = {
        {"/", 0},
        {base + "/new/deeper", 0},
        {base + "/new/", 1},    // ends with a separator
        {base + "//new", 1},    // empty component
        {"//server/share", 1},  // network-style path
        {"relative/path", 1},
        {"C:\\video", 1},
        {"", 1},
        {base + "/ space", 1},
        {base + "/dot.", 1},
        {"/" + std::string(258, 'a'), 0},  // 259 characters: the longest allowed
        {"/" + std::string(259, 'a'), 1},  // 260 characters: refused
    };
    // TRUE asks for the check alone. The limit falls between 259 and 260 characters because
    // MAX_PATH, 260, also counts the terminating null.
    for (const Case& c : cases) EXPECT_EQ(CreateFolderPath(c.path.c_str(), TRUE), c.code) << c.path;
    EXPECT_EQ(CreateFolderPath(nullptr, TRUE), 1);
    // A valid path below this folder was checked above, so its absence shows that checking creates
    // nothing.
    EXPECT_FALSE(FolderExists((base + "/new").c_str()));
}

TEST_F(FolderPaths, CreatingMakesEveryMissingLevelAndReportsWhatCannotBeMade) {
    const std::string base = tmp.path();
    // None of the three levels exists yet, so one call has to make them all.
    const std::string deep = base + "/a/b/c";
    EXPECT_EQ(CreateFolderPath(deep.c_str(), FALSE), 0);
    EXPECT_TRUE(FolderExists(deep.c_str()));
    EXPECT_EQ(CreateFolderPath(deep.c_str(), FALSE), 0);  // existing levels are fine
    EXPECT_EQ(CreateFolderPath("/", FALSE), 0);

    // A file in the way cannot become a folder.
    const std::string file = base + "/file";
    HANDLE h = ::CreateFile(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    ::CloseHandle(h);
    // The path itself is well formed, so the code is 2 for a failed creation and not 1 for an
    // invalid path.
    EXPECT_EQ(CreateFolderPath((file + "/sub").c_str(), FALSE), 2);
    // Existing is not enough: a plain file does not count as a folder.
    EXPECT_FALSE(FolderExists(file.c_str()));
    EXPECT_FALSE(FolderExists(nullptr));
}

TEST_F(FolderPaths, ValidateAsksBeforeCreatingAndReportsInvalidPaths) {
    const std::string base = tmp.path();
    // Drops boxes left by earlier tests, so the counts below start from nothing.
    UserTakeShownMessageBoxes();

    // An existing folder is accepted without a question.
    EXPECT_EQ(ValidateOrCreateFolder(base.c_str()), 0);
    EXPECT_TRUE(UserTakeShownMessageBoxes().empty());

    const std::string missing = base + "/video/new";
    UserQueueMessageBoxAnswer(IDNO);
    EXPECT_EQ(ValidateOrCreateFolder(missing.c_str()), -1);
    auto shown = UserTakeShownMessageBoxes();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].text, missing + "\n\ndoes not exit.  Do you want to create one?");
    EXPECT_EQ(shown[0].type, static_cast<UINT>(MB_ICONQUESTION | MB_YESNO));
    EXPECT_EQ(shown[0].owner, nullptr);
    EXPECT_FALSE(FolderExists(missing.c_str()));

    UserQueueMessageBoxAnswer(IDYES);
    // The same path is asked about again, since the declined question left it missing.
    EXPECT_EQ(ValidateOrCreateFolder(missing.c_str()), 0);
    EXPECT_TRUE(FolderExists(missing.c_str()));
    EXPECT_EQ(UserTakeShownMessageBoxes().size(), 1u);

    const std::string invalid = base + "/bad/";
    // No answer is queued here: the path is checked before the question, so the warning is the
    // only box.
    EXPECT_EQ(ValidateOrCreateFolder(invalid.c_str()), 1);
    shown = UserTakeShownMessageBoxes();
    ASSERT_EQ(shown.size(), 1u);
    // The texts are compared character for character, so a change of wording in the rules has to
    // be made here too.
    EXPECT_EQ(shown[0].text, invalid + " \n\nInvalid folder name.  Please use another name for the foler.");
    EXPECT_EQ(shown[0].type, static_cast<UINT>(MB_ICONWARNING));

    const std::string file = base + "/plain";
    HANDLE h = ::CreateFile(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    ::CloseHandle(h);
    UserQueueMessageBoxAnswer(IDYES);
    EXPECT_EQ(ValidateOrCreateFolder((file + "/sub").c_str()), 2);
    shown = UserTakeShownMessageBoxes();
    // The question comes first and the report of the failed creation second.
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[1].text, "The folder:\n\n" + file + "/sub\n\ncan not be created. Please double check.");
}

TEST_F(FolderPaths, AppendingAComponentStaysInsideMaxPath) {
    // The root already ends with a separator, so the first component is added without another one.
    // The next append does insert one.
    char path[MAX_PATH] = "/";
    EXPECT_EQ(AppendPathComponent(path, "video"), 0);
    EXPECT_STREQ(path, "/video");
    EXPECT_EQ(AppendPathComponent(path, "new"), 0);
    EXPECT_STREQ(path, "/video/new");
    // A null component is a success that changes nothing, whereas a null or empty path is refused.
    EXPECT_EQ(AppendPathComponent(path, nullptr), 0);
    EXPECT_STREQ(path, "/video/new");
    EXPECT_EQ(AppendPathComponent(nullptr, "x"), 1);
    char empty[MAX_PATH] = "";
    EXPECT_EQ(AppendPathComponent(empty, "x"), 1);
    std::string tooLong(MAX_PATH, 'n');
    EXPECT_EQ(AppendPathComponent(path, tooLong.c_str()), 1);
    // A component that does not fit leaves the path as it was, with no partial copy.
    EXPECT_STREQ(path, "/video/new");
}

TEST_F(FolderPaths, ReadWriteRightsOfAFolder) {
    BOOL sub = TRUE, file = TRUE;
    CanReadWriteFolder(tmp.path().c_str(), &sub, &file);
    EXPECT_TRUE(sub);
    EXPECT_TRUE(file);
    // Both flags are still TRUE from the call before, so FALSE shows that they are written for a
    // missing folder too.
    CanReadWriteFolder((tmp.path() + "/missing").c_str(), &sub, &file);
    EXPECT_FALSE(sub);
    EXPECT_FALSE(file);
    CanReadWriteFolder(nullptr, &sub, &file);
    EXPECT_FALSE(sub);
    // The probes leave nothing behind.
    WIN32_FIND_DATA data;
    // The pattern matches files and folders alike, and FindFirstFile returns INVALID_HANDLE_VALUE
    // when nothing matches.
    HANDLE find = ::FindFirstFile((tmp.path() + "/.lumetra-probe*").c_str(), &data);
    EXPECT_EQ(find, INVALID_HANDLE_VALUE);
    if (find != INVALID_HANDLE_VALUE) ::FindClose(find);
}

}  // namespace
