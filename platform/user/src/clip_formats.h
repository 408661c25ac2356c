#pragma once
// Clipboard formats and the desktop's MIME types, shared by the clipboard and
// drag and drop: a format's block made from MIME data and back.
#include "internal.h"

class QMimeData;

namespace user::detail {

// MIME type -> bytes, copied out of a QMimeData.
using MimeMap = std::map<std::string, std::string>;

MimeMap SnapshotMime(const QMimeData* data);
QMimeData* MakeMimeData(const MimeMap& mime);

// The MIME type a format travels as ("" for none).
std::string MimeTypeOf(UINT format);
// The block of a format made from MIME data; NULL when the data has no such format.
HGLOBAL BlockFromMime(const MimeMap& mime, UINT format);
// The formats MIME data offers, in a stable order.
std::vector<UINT> FormatsOfMime(const MimeMap& mime);
// Adds a format's block to MIME data (a copy of its bytes).
void AddBlockToMime(MimeMap* mime, UINT format, HGLOBAL block);

// A CF_HDROP block of 8-bit names with the drop point.
HGLOBAL DropFilesBlock(const std::vector<std::string>& paths, POINT pt);
// The names of a CF_HDROP block, read within the block's size; false when malformed.
bool DropFilesPaths(HGLOBAL block, std::vector<std::string>* paths);
// A copy of a global block; NULL on failure.
HGLOBAL CopyBlock(HGLOBAL block);

}  // namespace user::detail
