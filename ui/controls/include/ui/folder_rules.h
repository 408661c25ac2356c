#pragma once
// The rules for an output folder typed or chosen by the user: an absolute path
// ("/" is the root), shorter than MAX_PATH, whose every component is a sound
// folder name; creating its missing levels; asking before creating.
#include "win32/types.h"

// FALSE for NULL or empty, a name starting or ending with a tab, blank or dot,
// or holding any of " * / : < > ? \ |.
BOOL IsValidFolderName(const char* name);

// 0 done, 1 invalid path, 2 a level could not be created. With checkOnly the
// path is only validated (the root must exist only when creating).
int CreateFolderPath(const char* path, BOOL checkOnly);

// 0 the folder exists or was created, -1 the user declined to create it,
// 1 invalid path, 2 could not be created; the last two are reported in a box.
// The texts are strings of the program's table: the invalid-name line and the
// question whether to create the missing folder.
int ValidateOrCreateFolder(const char* path, UINT invalidTextId = 3, UINT askCreateTextId = 2);

// 0 appended (a '/' and the name, to a buffer of MAX_PATH characters); 1 for a
// NULL or empty path, or when the result would not fit.
int AppendPathComponent(char* path, const char* name);

BOOL FolderExists(const char* folder);

// Whether folders and files may be created in the folder; both FALSE for a
// missing folder. Either output may be NULL.
void CanReadWriteFolder(const char* path, BOOL* canAddSubfolder, BOOL* canAddFile);
