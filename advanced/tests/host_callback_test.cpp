// The host callback the components are handed: its values, the component
// commands it takes (by their leading verb, nothing else), boxes, busy and skins.
#include <gtest/gtest.h>

#include <filesystem>

#include "app_globals.h"
#include "com/oleauto.h"
#include "component_host.h"
#include "testing/temp_dir.h"
#include "ui/registry_helpers.h"
#include "user/test_hooks.h"
#include "win32/windows.h"

namespace {

// Records what the callback asks of the main window.
class RecordingOwner : public CComponentHostOwner {
public:
    BOOL OnAddMediaPath(const char* path) override {
        calls.push_back(std::string("add ") + path);
        return TRUE;
    }
    void DeleteListFile(const char* path) override { calls.push_back(std::string("delete ") + path); }
    void SendOutputSet(const char* type, const char* subtype) override {
        calls.push_back(std::string("outputset ") + type + " " + subtype);
    }
    void SetLpcmAudio(int lpcm) override { calls.push_back("lpcm " + std::to_string(lpcm)); }
    void OnEnableControls(BOOL enable) override { calls.push_back(enable ? "enable" : "disable"); }
    HWND OwnerWindow() override { return nullptr; }
    // Calls in the order they arrive, one string each. Tests compare the whole vector, so a
    // missing, extra or reordered call fails.
    std::vector<std::string> calls;
};

TEST(HostCallback, AnswersTheFoldersAndTheRegistryKey) {
    std::strcpy(g_outputFolder, "/data/captures/");
    RecordingOwner owner;
    // The sink is counted by references, so it is created with new and given up through Release,
    // not delete.
    auto* sink = new CComponentHostSink(kBurnerComponent, &owner);
    BSTR value = nullptr;
    // Both names answer with the same global folder, and their mixed spellings show that letter
    // case does not matter.
    for (const char* name : {"TempFolder", "OUTPUTFOLDER"}) {
        ASSERT_EQ(sink->GetValue(name, &value), S_OK);
        EXPECT_EQ(com::TakeUtf8(value), "/data/captures/");
    }
    ASSERT_EQ(sink->GetValue("REGISTRY", &value), S_OK);
    EXPECT_EQ(com::TakeUtf8(value), SUITE_REGISTRY_KEY "\\Flarebox");
    // A marker that is never dereferenced. If it is unchanged after the call, an unknown name left
    // the caller's variable alone.
    BSTR untouched = reinterpret_cast<BSTR>(0x1);
    EXPECT_EQ(sink->GetValue("AppPath", &untouched), E_FAIL);
    EXPECT_EQ(untouched, reinterpret_cast<BSTR>(0x1));
    sink->Release();
}

// The cases fix the grammar: verbs match in either letter case, outer blanks around a path are
// dropped and inner ones kept, and fields are split at semicolons with empty ones skipped. For
// example, ";;file=/m/3.mpg;;type=DVD;subtype=ntsc;" gives "add /m/3.mpg" and then "outputset DVD
// ntsc", with DVD keeping its capitals. The case with type=avi and no subtype expects no outputset
// call.
TEST(HostCallback, TakesEachCommandByItsLeadingVerbOnly) {
    struct Case {
        const char* command;
        std::vector<std::string> calls;
    } cases[] = {
        {"add file   /m/a b.mpg  ", {"add /m/a b.mpg"}},
        {"ADD FILE /m/x.mpg", {"add /m/x.mpg"}},
        {"addfile file=/m/1.mpg;file=/m/2.mpg;type=svcd;subtype=pal",
         {"add /m/1.mpg", "add /m/2.mpg", "outputset svcd pal"}},
        {"addfile file=/m/1.avi;type=avi", {"add /m/1.avi"}},
        {"addfile ;;file=/m/3.mpg;;type=DVD;subtype=ntsc;", {"add /m/3.mpg", "outputset DVD ntsc"}},
        {"audiotype lpcm", {"lpcm 1"}},
        {"audiotype mp2", {"lpcm 0"}},
        {"delete file=/m/1.mpg;file=/m/2.mpg", {"delete /m/1.mpg", "delete /m/2.mpg"}},
        // A path that holds another verb's word is only a path.
        {"addfile file=/old/deleted.mpg", {"add /old/deleted.mpg"}},
        {"add file /music/audiotype/lpcm.mpg", {"add /music/audiotype/lpcm.mpg"}},
        {"delete file=/m/addfile.mpg", {"delete /m/addfile.mpg"}},
        {"play file=/m/1.mpg", {}},
        {"add files /m/1.mpg", {}},
        {"", {}},
    };
    for (const Case& c : cases) {
        // A fresh owner for each command keeps calls from one case out of the next comparison.
        RecordingOwner owner;
        auto* sink = new CComponentHostSink(kEditorComponent, &owner);
        // Unknown and empty commands also return S_OK, so the result does not tell whether a
        // command was taken. Only the recorded calls do.
        EXPECT_EQ(sink->Execute(c.command), S_OK);
        EXPECT_EQ(owner.calls, c.calls) << c.command;
        sink->Release();
    }
}

TEST(HostCallback, ShowsBoxesInTheProgramsNameAndReportsBusy) {
    g_appTitle = "Lumetra Test";
    RecordingOwner owner;
    auto* sink = new CComponentHostSink(kBurnerComponent, &owner);
    UserTakeShownMessageBoxes();
    // The answer has to be queued before the call, because MessageBox returns it directly.
    UserQueueMessageBoxAnswer(IDNO);
    EXPECT_EQ(sink->MessageBox("Burn now?", MB_YESNO, 0), IDNO);
    auto boxes = UserTakeShownMessageBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, "Lumetra Test");
    EXPECT_EQ(boxes[0].text, "Burn now?");
    sink->SetBusy(TRUE);
    sink->SetBusy(FALSE);
    // The flag is inverted on its way to the owner: busy TRUE disables the controls and busy FALSE
    // enables them.
    EXPECT_EQ(owner.calls, (std::vector<std::string>{"disable", "enable"}));
    sink->Release();
}

class SkinTest : public testing_support::TempDirTest {};

TEST_F(SkinTest, OnlyTheEditorGetsASkinFromTheInstallationFolders) {
    CoInitialize(nullptr);
    ASSERT_TRUE(testing_support::RegisterModule("KvSkinCom.so"));
    RecordingOwner owner;

    // A Trimlang planted in the current folder is never taken.
    std::filesystem::copy_file(testing_support::BinDir() + "/Trimlang.so", tmp.file("Trimlang.so"));
    const auto saved = std::filesystem::current_path();
    // With the current folder moved to the planted copy and the application path naming a folder
    // that was not created, a skin could only come from a search of the current folder.
    std::filesystem::current_path(tmp.path());
    g_appPath = (tmp.path() + "/nowhere/").c_str();
    auto* planted = new CComponentHostSink(kEditorComponent, &owner);
    // Starts non-null to show that a failing CreateSkin clears the pointer, unlike GetValue, which
    // leaves it as it was.
    IUnknown* skin = reinterpret_cast<IUnknown*>(0x1);
    EXPECT_EQ(planted->CreateSkin(&skin), E_FAIL);
    EXPECT_EQ(skin, nullptr);
    planted->Release();
    std::filesystem::current_path(saved);

    // This path does hold the module, so the burner's failure comes from which component it is and
    // not from a missing file.
    g_appPath = (testing_support::BinDir() + "/").c_str();
    auto* burner = new CComponentHostSink(kBurnerComponent, &owner);
    EXPECT_EQ(burner->CreateSkin(&skin), E_FAIL);
    burner->Release();

    auto* editor = new CComponentHostSink(kEditorComponent, &owner);
    // Must succeed before going on, since the skin is dereferenced below.
    ASSERT_EQ(editor->CreateSkin(&skin), S_OK);
    com::ComPtr<ISkinCells> cells;
    // QueryInterface adds a reference that the smart pointer holds until the test ends, so the
    // explicit Release of skin below gives up only the first one.
    EXPECT_EQ(skin->QueryInterface(IID_ISkinCells, reinterpret_cast<void**>(&cells)), S_OK);
    EXPECT_GT(cells->GetCellCount(), 0);
    skin->Release();
    editor->Release();
}

}  // namespace
