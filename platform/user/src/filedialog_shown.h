#pragma once
// The open and save dialog as a person meets it, shared by the common-dialog door
// (filedialog.cpp) and the dialog itself (filedialog_shown.cpp).
#include "internal.h"

#include <string>
#include <vector>

namespace user::detail {

// One entry of a filter block: the name shown and its patterns ("*.mpg").
struct FileFilter {
    std::string name;
    std::vector<std::string> patterns;
};

// The entries of a "name\0pattern;pattern\0...\0" block, read up to the empty
// string that ends it and never past it. A name without patterns ends the list.
std::vector<FileFilter> ParseFilterBlock(const char* block);

// `path` with "." and the default extension added when its name has no extension.
std::string WithDefaultExtension(const std::string& path, const char* extension);

struct FileDialogSetup {
    bool save = false;
    DWORD flags = 0;  // the OFN_ flags
    std::string title;
    std::string folder;  // where the dialog opens
    std::string name;    // the file-name box's first text
    std::vector<FileFilter> filters;
    int filter = 0;  // the one chosen first, from 0
    std::string defaultExtension;
    HWND owner = nullptr;
};

// True when tests have queued steps for a shown dialog.
bool FileDialogStepsQueued();

// Shows the dialog modally over its owner (disabled meanwhile) while the thread's
// messages keep running; the paths chosen (none when cancelled) and, in *filter,
// the filter chosen last. GUI thread only.
std::vector<std::string> ShowFileDialog(const FileDialogSetup& setup, int* filter);

}  // namespace user::detail
