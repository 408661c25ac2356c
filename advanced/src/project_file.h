#pragma once
// The program's own group of a project file ("CAPTURE"): the capture settings, the
// WMV header texts, the folders and the file list.
#include <cstddef>
#include <functional>

#include "media_file_info.h"
#include "profile_store.h"

// Sets the group's values in their fixed order from the process-wide settings and
// g_fileRecords. The store's current group must be the Capture group.
void WriteCaptureGroup(CProfileStore& store);

// Reads the current group over the defaults just loaded; each file entry goes to
// addFile. Values that do not fit their fields or codes keep their defaults.
void ReadCaptureGroup(CProfileStore& store, const std::function<void(const char* path, MediaFileInfo&)>& addFile);

// A FILE= value: the path, then seven numbers. The numbers are taken from the end,
// so a path holding commas survives. FALSE when the path does not fit a record.
BOOL ParseFileEntry(const char* value, MediaFileInfo& record);

// Copies text into a fixed field, cut at the field's width on a character boundary.
void CopyTextField(char* field, size_t size, const char* text);
// Copies a path or folder only when it fits whole; FALSE leaves the field unchanged.
BOOL CopyPathField(char* field, size_t size, const char* text);
