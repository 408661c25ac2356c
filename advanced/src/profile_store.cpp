/*
 * Holds a project as groups, sections and entries in memory, and touches the disk at only two
 * points. Opening for reading parses the file at once; opening for writing only notes the path,
 * and the text goes out in Write, called at the latest by the destructor. Look-ups and additions
 * work on the current group, so SelectGroup comes before them. Components reach the same data
 * through CProfileObject, a counted wrapper that PassGroupToComponent makes for one load or save.
 */
#include "profile_store.h"

#include "win32/files.h"

namespace {

// A value never carries a line break into the file: it would end the entry there
// and could start a group or section of its own.
CString OneLine(const CString& text) {
    // Each break character becomes one blank, so "a\r\nb" is written as "a  b" with two blanks.
    CString line = text;
    line.Replace('\r', ' ');
    line.Replace('\n', ' ');
    return line;
}

// Key and value of an entry line: the key is what precedes the first '=' (leading
// '=' skipped), the value everything after it, untouched.
void SplitEntry(const char* line, size_t length, CString& key, CString& value) {
    // "==A=B=C" gives key "A" and value "B=C"; a line without a '=' after its key is all key, with
    // an empty value.
    size_t start = 0;
    while (start < length && line[start] == '=') ++start;
    size_t at = start;
    while (at < length && line[at] != '=') ++at;
    key = CString(line + start, static_cast<int>(at - start));
    value = at < length ? CString(line + at + 1, static_cast<int>(length - at - 1)) : CString();
}

// The folder a file of `path` lands in, ending in '/'.
CString FolderOf(const CString& path) {
    // The slash stays on: "D:/work/x.prj" gives "D:/work/", and a bare "x.prj" gives "./", the
    // current folder.
    const int slash = path.ReverseFind('/');
    return slash >= 0 ? path.Left(slash + 1) : CString("./");
}

}  // namespace

// The result is lost here, so a caller that must know whether the save succeeded calls Write
// itself first; this second call then does nothing.
CProfileStore::~CProfileStore() { Write(); }

BOOL CProfileStore::Open(const char* path, BOOL forWrite) {
    if (!path || !*path) return FALSE;
    if (forWrite) {
        // The project is replaced only by a complete copy written beside it; check now
        // that its folder takes a file, so a save that cannot succeed says so at once.
        char probe[MAX_PATH];
        // With 0 as its number GetTempFileName creates the file as well as naming it, which is the
        // actual test and the reason for the delete.
        if (!GetTempFileName(FolderOf(path), "ilj", 0, probe)) return FALSE;
        DeleteFile(probe);
        m_path = path;
        // Means that a save is still due; Write clears it.
        m_fileOpen = TRUE;
        m_forWrite = TRUE;
        return TRUE;
    }
    HANDLE file =
        CreateFile(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return FALSE;
    std::string text;
    char buffer[65536];
    DWORD got = 0;
    while (ReadFile(file, buffer, sizeof buffer, &got, nullptr) && got > 0) text.append(buffer, got);
    CloseHandle(file);
    Parse(text.data(), text.size());
    // Keeps the destructor's Write from replacing a project that was only read.
    m_forWrite = FALSE;
    m_current = m_groups.empty() ? nullptr : m_groups.front().get();
    return TRUE;
}

// For a store with no file behind it: Write then reports success without doing anything, and the
// contents can still be had from Format.
void CProfileStore::OpenEmpty() { m_forWrite = FALSE; }

// Lines go first to the current group, if there is one, until a group line opens another. Entries
// ahead of the first section line have nowhere to go and are dropped.
void CProfileStore::Parse(const char* text, size_t length) {
    ProfileSection* section = nullptr;
    Group* group = m_current;
    std::string line;
    auto takeLine = [&]() {
        CString key, value;
        // Header lines pass through the split too, so they are recognised by their key part alone.
        // Trimming and upper case also touch only the key; the value keeps its blanks and case.
        SplitEntry(line.data(), line.size(), key, value);
        key.Trim();
        key.MakeUpper();
        int n = key.GetLength();
        if (n == 0) return;
        // At least three characters, so that the brackets hold something: "<>" and "[]" are
        // treated as plain keys.
        if (n >= 3 && key[0] == '<' && key[n - 1] == '>') {
            CString name = key.Mid(1, n - 2);
            name.Trim();
            m_groups.push_back(std::make_unique<Group>());
            group = m_groups.back().get();
            group->name = name;
        } else if (n >= 3 && key[0] == '[' && key[n - 1] == ']') {
            // A section line before any group line gets an unnamed group. Format writes no header
            // for such a group, so it reads back the same way.
            if (!group) {
                m_groups.push_back(std::make_unique<Group>());
                group = m_groups.back().get();
            }
            CString name = key.Mid(1, n - 2);
            name.Trim();
            group->sections.push_back(std::make_unique<ProfileSection>());
            section = group->sections.back().get();
            section->name = name;
        } else if (section) {
            section->entries.push_back({key, value});
        }
    };
    // A line ends at CR or NUL; LF is dropped wherever it stands.
    for (size_t i = 0; i < length; ++i) {
        // "A=1\r\nB=2" is two entries, but "A=1\nB=2" is a single one, key A with value "1B=2".
        char c = text[i];
        if (c == '\r' || c == '\0') {
            takeLine();
            line.clear();
        } else if (c != '\n') {
            line += c;
        }
    }
    // The last line counts even when no line end follows it.
    if (!line.empty()) takeLine();
}

CString CProfileStore::Format() const {
    std::string out;
    for (const auto& group : m_groups) {
        if (!group->name.IsEmpty()) {
            out += "\r\n\r\n<";
            out += static_cast<const char*>(OneLine(group->name));
            out += ">\r\n";
        }
        for (const auto& section : group->sections) {
            out += "\r\n[";
            out += static_cast<const char*>(OneLine(section->name));
            out += "]\r\n";
            for (const auto& entry : section->entries) {
                out += static_cast<const char*>(OneLine(entry.key));
                out += '=';
                out += static_cast<const char*>(OneLine(entry.value));
                out += "\r\n";
            }
        }
    }
    return CString(out.c_str());
}

// Makes one attempt for each opening. A store not opened for writing has nothing to save and
// returns TRUE; a call after the attempt returns FALSE.
BOOL CProfileStore::Write() {
    if (!m_forWrite) return TRUE;
    if (!m_fileOpen) return FALSE;
    // Cleared before the first step that can fail, so the destructor doesn't try a failed save
    // again.
    m_fileOpen = FALSE;
    // Write a complete, flushed copy beside the project, then rename it over the
    // project: a failure anywhere leaves the old file as it was.
    char temp[MAX_PATH];
    // The copy must be in the project's own folder: MoveFileEx is called without leave to copy, so
    // it could not move the file to another volume.
    if (!GetTempFileName(FolderOf(m_path), "ilj", 0, temp)) return FALSE;
    HANDLE file = CreateFile(temp, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        DeleteFile(temp);
        return FALSE;
    }
    CString text = Format();
    DWORD written = 0;
    // A short write, as on a full disk, counts as failure. The flush comes before the rename, so
    // that the project's name never passes to data not yet flushed.
    BOOL ok =
        WriteFile(file, static_cast<const char*>(text), static_cast<DWORD>(text.GetLength()), &written, nullptr) &&
        written == static_cast<DWORD>(text.GetLength()) && FlushFileBuffers(file);
    // CloseHandle stands first so that it runs even after a failed write. The file is open without
    // sharing, and the delete below would fail while the handle is held.
    ok = CloseHandle(file) && ok;
    if (ok) ok = MoveFileEx(temp, m_path, MOVEFILE_REPLACE_EXISTING);
    if (!ok) DeleteFile(temp);
    return ok;
}

// Selecting a group that does not exist adds it, even in a store opened for reading; look-ups in
// it then simply find nothing.
BOOL CProfileStore::SelectGroup(const char* name) {
    for (auto& group : m_groups) {
        if (group->name.CompareNoCase(name) == 0) {
            m_current = group.get();
            return TRUE;
        }
    }
    m_groups.push_back(std::make_unique<Group>());
    m_current = m_groups.back().get();
    m_current->name = name;
    m_current->name.MakeUpper();
    return TRUE;
}

// Never returns null: with nothing selected it takes the first group, making an unnamed one in an
// empty store.
CProfileStore::Group* CProfileStore::CurrentGroup() {
    if (!m_current) {
        if (m_groups.empty()) m_groups.push_back(std::make_unique<Group>());
        m_current = m_groups.front().get();
    }
    return m_current;
}

// Searches the current group only. It can create that group through CurrentGroup, so it is not
// const.
ProfileSection* CProfileStore::FindSection(const char* name) {
    for (const auto& section : CurrentGroup()->sections)
        if (section->name.CompareNoCase(name) == 0) return section.get();
    return nullptr;
}

ProfileSection* CProfileStore::AddSection(const char* name) {
    ProfileSection* section = FindSection(name);
    if (section) return section;
    auto made = std::make_unique<ProfileSection>();
    made->name = name;
    made->name.Trim();
    made->name.MakeUpper();
    // The plain pointer is taken before the move empties `made`. It stays good when the vector
    // grows, because only the owning pointers move.
    section = made.get();
    CurrentGroup()->sections.push_back(std::move(made));
    return section;
}

// Lends a pointer into the entry itself. Adding to the section can move its entries, so copy the
// text before changing the store.
BOOL CProfileStore::FindValue(const char* section, const char* key, const char** value) {
    *value = nullptr;
    ProfileSection* found = FindSection(section);
    if (!found) return FALSE;
    for (const auto& entry : found->entries) {
        if (entry.key.CompareNoCase(key) == 0) {
            *value = entry.value;
            return TRUE;
        }
    }
    return FALSE;
}

// A missing key empties `value` instead of leaving it alone; a caller with a default to keep must
// test the result.
BOOL CProfileStore::GetValue(const char* section, const char* key, CString& value) {
    const char* found = nullptr;
    BOOL ok = FindValue(section, key, &found);
    value = ok ? CString(found) : CString();
    return ok;
}

// The index counts the section's entries whatever their keys. Going up from 0 until FALSE reaches
// repeated keys, which FindValue cannot do.
BOOL CProfileStore::GetEntryPtr(const char* section, int index, const char** key, const char** value) {
    *key = nullptr;
    *value = nullptr;
    ProfileSection* found = FindSection(section);
    if (!found || index < 0 || static_cast<size_t>(index) >= found->entries.size()) return FALSE;
    *key = found->entries[index].key;
    *value = found->entries[index].value;
    return TRUE;
}

BOOL CProfileStore::GetEntry(const char* section, int index, CString& key, CString& value) {
    const char* k = nullptr;
    const char* v = nullptr;
    BOOL ok = GetEntryPtr(section, index, &k, &v);
    key = ok ? CString(k) : CString();
    value = ok ? CString(v) : CString();
    return ok;
}

// Always appends and never replaces. Setting a key twice leaves both entries, and FindValue keeps
// returning the older one. A null value is stored as empty text.
BOOL CProfileStore::SetValue(const char* section, const char* key, const char* value) {
    CString upper = key;
    upper.MakeUpper();
    AddSection(section)->entries.push_back({upper, CString(value ? value : "")});
    return TRUE;
}

BOOL CProfileStore::SetSectionText(const char* section, const char* text) {
    ProfileSection* target = AddSection(section);
    const char* p = text ? text : "";
    while (*p) {
        // CR and LF each end a line here, and empty lines are skipped: "A=1\n\nB=2" gives two
        // entries.
        size_t n = strcspn(p, "\r\n");
        if (n > 0) {
            CString key, value;
            SplitEntry(p, n, key, value);
            key.MakeUpper();
            target->entries.push_back({key, value});
        }
        p += n;
        while (*p == '\r' || *p == '\n') ++p;
    }
    return TRUE;
}

STDMETHODIMP CProfileObject::QueryInterface(REFIID riid, void** ppv) {
    if (!ppv) return E_POINTER;
    if (riid == IID_IUnknown || riid == IID_IPackProfile) {
        *ppv = static_cast<IPackProfile*>(this);
        AddRef();
        return S_OK;
    }
    *ppv = nullptr;
    return E_NOINTERFACE;
}

STDMETHODIMP_(ULONG) CProfileObject::Release() {
    // The count is copied out first, since m_refs is gone once the object is deleted.
    ULONG left = --m_refs;
    if (!left) delete this;
    return left;
}

STDMETHODIMP CProfileObject::GetValue(const char* section, const char* key, const char** value) {
    // Lets a caller pass no `value` and just ask whether the key exists.
    const char* dummy = nullptr;
    const char** out = value ? value : &dummy;
    if (!m_store || !section || !key) {
        *out = nullptr;
        return E_FAIL;
    }
    return m_store->FindValue(section, key, out) ? S_OK : E_FAIL;
}

STDMETHODIMP CProfileObject::GetEntry(const char* section, int index, const char** key, const char** value) {
    const char *k = nullptr, *v = nullptr;
    // On failure k and v are still null, so the caller's pointers are cleared and not left as they
    // were.
    BOOL ok = m_store && section && m_store->GetEntryPtr(section, index, &k, &v);
    if (key) *key = k;
    if (value) *value = v;
    return ok ? S_OK : E_FAIL;
}

STDMETHODIMP CProfileObject::SetValue(const char* section, const char* key, const char* value) {
    if (!m_store || !section || !key) return E_FAIL;
    return m_store->SetValue(section, key, value) ? S_OK : E_FAIL;
}

STDMETHODIMP CProfileObject::SetSectionText(const char* section, const char* text) {
    if (!m_store || !section) return E_FAIL;
    return m_store->SetSectionText(section, text) ? S_OK : E_FAIL;
}

// The group stays selected afterwards, so callers select their own again before using the store.
// The wrapper only borrows the store, which must outlive every reference the component keeps.
HRESULT PassGroupToComponent(CProfileStore& store, const char* group, IPackComponent* component, BOOL load) {
    store.SelectGroup(group);
    auto* object = new CProfileObject;
    object->m_store = &store;
    IPackProfile* profile = nullptr;
    // The count starts at 0 and this takes it to 1; the Release below deletes the wrapper unless
    // the component holds a reference of its own.
    object->QueryInterface(IID_IPackProfile, reinterpret_cast<void**>(&profile));
    HRESULT hr = load ? component->LoadProject(profile) : component->SaveProject(profile);
    profile->Release();
    return hr;
}
