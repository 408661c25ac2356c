#pragma once
// A project file in memory: named groups (one per owner: the program, the editor,
// the burner), each holding named sections of key=value entries, read from and
// written to a CR LF text file. Names and keys are upper case and compared
// ignoring case; a section may repeat a key and a group a section name (look-ups
// find the first).
#include <memory>
#include <vector>

#include "mfc/afx.h"
#include "pack/pack.h"

struct ProfileSection {
    struct Entry {
        CString key;    // upper case
        CString value;  // exactly as set or read
    };
    CString name;  // upper case
    std::vector<Entry> entries;
};

class CProfileStore {
public:
    CProfileStore() = default;
    ~CProfileStore();
    CProfileStore(const CProfileStore&) = delete;
    CProfileStore& operator=(const CProfileStore&) = delete;

    // forWrite: the store starts empty and Write replaces the file. Reading parses
    // the whole file and selects its first group. FALSE when the file cannot be
    // opened (for writing: its folder takes no new file).
    BOOL Open(const char* path, BOOL forWrite);
    void OpenEmpty();
    BOOL Write();

    BOOL SelectGroup(const char* name);
    ProfileSection* FindSection(const char* name);
    BOOL GetValue(const char* section, const char* key, CString& value);
    BOOL FindValue(const char* section, const char* key, const char** value);
    BOOL GetEntry(const char* section, int index, CString& key, CString& value);
    BOOL GetEntryPtr(const char* section, int index, const char** key, const char** value);
    BOOL SetValue(const char* section, const char* key, const char* value);
    BOOL SetSectionText(const char* section, const char* text);

    // The file text of the whole store.
    CString Format() const;
    // Adds the lines of `text` to the store as the reader does.
    void Parse(const char* text, size_t length);

    int GroupCount() const { return static_cast<int>(m_groups.size()); }

private:
    struct Group {
        CString name;
        std::vector<std::unique_ptr<ProfileSection>> sections;
    };
    Group* CurrentGroup();
    ProfileSection* AddSection(const char* name);

    std::vector<std::unique_ptr<Group>> m_groups;
    Group* m_current = nullptr;
    BOOL m_forWrite = FALSE;
    BOOL m_fileOpen = FALSE;
    CString m_path;
};

// A component's view of the store's current group.
class CProfileObject final : public IPackProfile {
public:
    CProfileObject() = default;
    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override;
    STDMETHODIMP_(ULONG) AddRef() override { return ++m_refs; }
    STDMETHODIMP_(ULONG) Release() override;

    STDMETHODIMP GetValue(const char* section, const char* key, const char** value) override;
    STDMETHODIMP GetEntry(const char* section, int index, const char** key, const char** value) override;
    STDMETHODIMP SetValue(const char* section, const char* key, const char* value) override;
    STDMETHODIMP SetSectionText(const char* section, const char* text) override;

    CProfileStore* m_store = nullptr;

private:
    ~CProfileObject() = default;
    ULONG m_refs = 0;
};

// Selects `group` and hands it to the component's LoadProject (load TRUE) or SaveProject.
HRESULT PassGroupToComponent(CProfileStore& store, const char* group, IPackComponent* component, BOOL load);
