/*
 * Carries the process-wide capture settings and the file list into the store's current group and
 * back. Numbers are packed into comma lists whose meaning lies in their position alone, so the
 * writing and reading functions must keep the same order. Reading works over settings that already
 * hold defaults: codes are checked against a range, paths must fit whole, and header texts are cut
 * to size. The small helpers at the top hold those rules.
 */
#include "project_file.h"

#include <cstdlib>
#include <cstring>

#include "app_globals.h"
#include "capture/compressor_list.h"
#include "capture/sound_card_manager.h"
#include "capture_settings.h"
#include "ui/folder_rules.h"
#include "ui/split_token.h"

// Written out by WriteCaptureGroup; reading does not fill it directly but hands each record to the
// caller's addFile.
std::vector<MediaFileInfo> g_fileRecords;

namespace {

// Stand in the file for codec index -1, which has no list entry to take a name from.
const char kUncompressedVideo[] = "Uncompress Video";
const char kUncompressedAudio[] = "Uncompress Audio";

// `count` numbers split at ','; once the text runs out every further number
// repeats the last one read (an absent text gives zeros).
void ReadNumbers(CString text, int* out, int count) {
    // "5,2" read for four numbers gives 5, 2, 2, 2.
    CString piece;
    for (int i = 0; i < count; ++i) {
        SplitToken(text, ",", piece);
        out[i] = atoi(piece);
    }
}

// Both ends are allowed values.
struct Range {
    int low, high;
};

// A stored number reaches the settings only within its codes.
void TakeInRange(int& target, int value, Range range) {
    if (value >= range.low && value <= range.high) target = value;
}

CString Numbers(const int* values, int count) {
    CString text, one;
    for (int i = 0; i < count; ++i) {
        one.Format(i ? ",%d" : "%d", values[i]);
        text += one;
    }
    return text;
}

}  // namespace

// `size` counts the closing zero and must be at least 1.
void CopyTextField(char* field, size_t size, const char* text) {
    size_t n = strlen(text);
    if (n >= size) {
        // text[n] is the first byte dropped. While it is a UTF-8 continuation byte the cut moves
        // back: "abé" is four bytes, and in a field of 4 the cut goes from 3 to 2, leaving "ab".
        n = size - 1;
        // Never leave half of a multi-byte character behind.
        while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) --n;
    }
    memcpy(field, text, n);
    field[n] = '\0';
}

// A shortened path would name some other file, so it is refused and not cut. A field of 260 takes
// at most 259 bytes.
BOOL CopyPathField(char* field, size_t size, const char* text) {
    if (strlen(text) >= size) return FALSE;
    strcpy(field, text);
    return TRUE;
}

BOOL ParseFileEntry(const char* value, MediaFileInfo& record) {
    memset(&record, 0, sizeof record);
    CString text = value;
    CString path;
    // Seven numbers after the path: take them from the end, the path keeps its commas.
    int cut = text.GetLength();
    // "C:/a,b.avi,0,120,5000,1,0,720,480" is cut at the seventh comma from the end, which leaves
    // "C:/a,b.avi" as the path.
    int found = 0;
    while (found < 7 && cut > 0) {
        int comma = text.Left(cut).ReverseFind(',');
        if (comma < 0) break;
        cut = comma;
        ++found;
    }
    if (found == 7) {
        path = text.Left(cut);
        text = text.Mid(cut + 1);
    } else {
        // Fewer pieces: the path is the first, missing numbers repeat the last one.
        SplitToken(text, ",", path);
    }
    // Read in 64 bits for the sake of the file size, the third number, which can pass 4 GiB; the
    // others are narrowed below.
    long long numbers[7] = {};
    CString piece;
    for (long long& n : numbers) {
        SplitToken(text, ",", piece);
        n = atoll(piece);
    }
    if (path.IsEmpty() || !CopyPathField(record.path, sizeof record.path, path)) return FALSE;
    record.reserved = static_cast<int>(numbers[0]);
    record.duration = static_cast<int>(numbers[1]);
    record.size = numbers[2];
    record.outputType = static_cast<int>(numbers[3]);
    record.isPal = static_cast<int>(numbers[4]);
    record.width = static_cast<int>(numbers[5]);
    record.height = static_cast<int>(numbers[6]);
    return TRUE;
}

// SetValue only appends, so this belongs on a group not yet filled: after a second call, look-ups
// would still find the first values.
void WriteCaptureGroup(CProfileStore& store) {
    CString text;
    text.Format("%d", g_currentPage);
    store.SetValue("MainDlg", "Page", text);

    // When the list or the entry is missing no name is written, and reading then leaves the codec
    // index as it is.
    if (g_videoCodecIndex == -1) {
        store.SetValue("AviCodec", "VideoCodec", kUncompressedVideo);
    } else if (g_videoCodecList) {
        if (CVideoCodecEntry* entry = g_videoCodecList->GetEntry(g_videoCodecIndex))
            store.SetValue("AviCodec", "VideoCodec", entry->m_name);
    }
    if (g_audioCodecIndex == -1) {
        store.SetValue("AviCodec", "AudioCodec", kUncompressedAudio);
    } else if (g_audioCodecList) {
        if (auto* entry = g_audioCodecList->GetEntry(g_audioCodecIndex))
            store.SetValue("AviCodec", "AudioCodec", entry->m_name);
    }

    store.SetValue("WmvInfo", "Title", g_wmvInfo.title);
    store.SetValue("WmvInfo", "Author", g_wmvInfo.author);
    store.SetValue("WmvInfo", "Copyright", g_wmvInfo.copyright);
    // One entry per line: a line break inside a value would end the entry.
    const char* line = g_wmvInfo.description;
    // An empty description still gives one entry. CR LF counts as one break, so "a\r\n\r\nb" gives
    // "a", "" and "b"; the reader joins them again with CR LF.
    for (;;) {
        size_t n = strcspn(line, "\r\n");
        store.SetValue("WmvInfo", "Description", CString(line, static_cast<int>(n)));
        if (!line[n]) break;
        line += n + (line[n] == '\r' && line[n + 1] == '\n' ? 2 : 1);
    }

    store.SetValue("CaptureInfo", "OutputFolder", g_outputFolder);
    // ReadCaptureGroup takes these by position. Add new values at the end only, and remember that
    // a shorter list read back repeats its last number for them.
    const int state[9] = {g_videoDeviceIndex, g_audioDeviceIndex, g_inputCable, g_captureStateSpare,
                          g_splitSizeMB,      g_outputType,       g_isPal,      g_quality,
                          g_recordAndBurn};
    store.SetValue("CaptureInfo", "State", Numbers(state, 9));

    store.SetValue("BurnInfo", "State", Numbers(g_burnInfoState, 6));
    store.SetValue("BurnInfo", "TempFolder", g_burnTempFolder);
    store.SetValue("BurnInfo", "VideoTSFolder", g_burnVideoTsFolder);
    store.SetValue("BurnInfo", "ImageFolder", g_burnImageFolder);

    // The number order is the one ParseFileEntry expects, with the path in front.
    for (const MediaFileInfo& record : g_fileRecords) {
        text.Format("%s,%d,%d,%lld,%d,%d,%d,%d", record.path, record.reserved, record.duration,
                    static_cast<long long>(record.size), record.outputType, record.isPal, record.width, record.height);
        store.SetValue("FileList", "File", text);
    }
}

void ReadCaptureGroup(CProfileStore& store, const std::function<void(const char* path, MediaFileInfo&)>& addFile) {
    CString text;
    store.GetValue("MainDlg", "Page", text);
    // A missing page reads as 0, which is within range and so selects page 0.
    TakeInRange(g_currentPage, atoi(text), {0, 2});

    if (g_videoCodecList && store.GetValue("AviCodec", "VideoCodec", text) && !text.IsEmpty())
        g_videoCodecIndex = g_videoCodecList->FindByName(text);
    if (g_audioCodecList && store.GetValue("AviCodec", "AudioCodec", text) && !text.IsEmpty())
        g_audioCodecIndex = g_audioCodecList->FindByName(text);

    // A missing header text comes back empty and clears its field.
    store.GetValue("WmvInfo", "Title", text);
    CopyTextField(g_wmvInfo.title, sizeof g_wmvInfo.title, text);
    store.GetValue("WmvInfo", "Author", text);
    CopyTextField(g_wmvInfo.author, sizeof g_wmvInfo.author, text);
    store.GetValue("WmvInfo", "Copyright", text);
    CopyTextField(g_wmvInfo.copyright, sizeof g_wmvInfo.copyright, text);
    // The description's lines come as one entry each.
    CString description, key, value;
    // A flag, and not a test for empty text, because the first line may itself be empty: "" and
    // "b" must give "\r\nb".
    bool first = true;
    for (int i = 0; store.GetEntry("WmvInfo", i, key, value); ++i) {
        if (key.CompareNoCase("Description") != 0) continue;
        if (!first) description += "\r\n";
        description += value;
        first = false;
    }
    CopyTextField(g_wmvInfo.description, sizeof g_wmvInfo.description, description);

    // A folder that is no longer there is passed over and the present one stays.
    if (store.GetValue("CaptureInfo", "OutputFolder", text) && FolderExists(text))
        CopyPathField(g_outputFolder, sizeof g_outputFolder, text);

    int state[9];
    // Without a State entry all nine read as 0. Where 0 is a valid code it is taken; the split
    // size, which starts at 1, keeps its default.
    store.GetValue("CaptureInfo", "State", text);
    ReadNumbers(text, state, 9);
    // The split size a volume can hold: past 4 GiB only where files may grow so large.
    const int splitLimit = g_outputOnNtfs ? 4196 : 3896;
    TakeInRange(g_videoDeviceIndex, state[0], {0, kDeviceNameSlots - 1});
    TakeInRange(g_audioDeviceIndex, state[1], {0, kMixerTableEntries - 1});
    TakeInRange(g_inputCable, state[2], {0, 2});
    g_captureStateSpare = state[3];
    TakeInRange(g_splitSizeMB, state[4], {1, splitLimit});
    TakeInRange(g_outputType, state[5], {0, 5});
    TakeInRange(g_isPal, state[6], {0, 1});
    TakeInRange(g_quality, state[7], {0, 3});
    TakeInRange(g_recordAndBurn, state[8], {0, 1});

    store.GetValue("BurnInfo", "State", text);
    ReadNumbers(text, g_burnInfoState, 6);
    if (store.GetValue("BurnInfo", "TempFolder", text)) CopyPathField(g_burnTempFolder, sizeof g_burnTempFolder, text);
    if (store.GetValue("BurnInfo", "VideoTSFolder", text))
        CopyPathField(g_burnVideoTsFolder, sizeof g_burnVideoTsFolder, text);
    if (store.GetValue("BurnInfo", "ImageFolder", text))
        CopyPathField(g_burnImageFolder, sizeof g_burnImageFolder, text);

    for (int i = 0; store.GetEntry("FileList", i, key, value); ++i) {
        if (key.CompareNoCase("File") != 0) continue;
        // Lives for one turn of the loop, and the path passed on points into it, so addFile must
        // copy what it keeps. An entry that does not parse is skipped and the rest still load.
        MediaFileInfo record;
        if (ParseFileEntry(value, record)) addFile(record.path, record);
    }
}
