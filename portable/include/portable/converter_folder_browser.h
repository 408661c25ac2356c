#pragma once
// CConverterFolderBrowser: Portavid's output folder chooser, the suite's chooser
// with its own flags and its own check of the folder typed or picked.
#include "ui/folder_browser.h"

// 0 when the folder exists or was created, -1 when the user declined to create it,
// else the code of CreateFolderPath (1 invalid, 2 not created), reported in a box.
int ValidateOrCreateOutputFolder(const char* path);

class CConverterFolderBrowser : public CFolderBrowser {
public:
    CConverterFolderBrowser(LPCSTR caption, LPCSTR prompt, LPCSTR startFolder, CWnd* owner);

protected:
    int CheckFolder(const char* path) override { return ValidateOrCreateOutputFolder(path); }
};
