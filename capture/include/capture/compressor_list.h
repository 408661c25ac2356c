#pragma once
// The video and audio compressors the suite offers for AVI recording: the system's
// compressor categories enumerated once, minus the compressors the suite leaves out, each
// kept with its name and the moniker that creates it. Audio entries also list the
// output formats their compressor offers.
//
// The main window creates one list of each kind at start-up into g_videoCodecList and
// g_audioCodecList; the capture engine's AVI start indexes them.
#include "dshow/dshow.h"
#include "mfc/afx.h"

class CVideoCodecEntry : public CObject {
public:
    // Takes over one reference of the moniker.
    explicit CVideoCodecEntry(IMoniker* moniker);
    ~CVideoCodecEntry() override;

    CString m_name;        // FriendlyName as read
    IMoniker* m_pMoniker;  // owned
};

class CVideoCodecList : public CObject {
public:
    CVideoCodecList();  // enumerates the video compressor category at once
    ~CVideoCodecList() override;

    // Index of the entry named `name` without regard to case; failing that, of the first
    // entry whose name contains it (case-insensitive); -1 when none, or for an empty name.
    int FindByName(CString name) const;
    // Index of the first entry whose name equals `name` exactly; -1 when none.
    int IndexOf(CString name) const;

    int GetCount() const { return static_cast<int>(m_entries.GetSize()); }
    CVideoCodecEntry* GetEntry(int index) const;  // null out of range

    CPtrArray m_entries;  // CVideoCodecEntry*, in enumeration order, owned
};

// One output media type of an audio compressor.
class CAudioFormatItem : public CObject {
public:
    // Takes over the media type (allocated with the COM task allocator).
    explicit CAudioFormatItem(AM_MEDIA_TYPE* mediaType);
    ~CAudioFormatItem() override;

    // Read from the WAVEFORMATEX format block; -1 (0xFFFF for the 16-bit ones) without one.
    WORD GetChannels() const;
    int GetSamplesPerSec() const;
    int GetAvgBytesPerSec() const;
    WORD GetBitsPerSample() const;

    AM_MEDIA_TYPE* m_pMediaType;  // owned

private:
    const WAVEFORMATEX* Format() const;
};

class CAudioCodecEntry : public CObject {
public:
    explicit CAudioCodecEntry(IMoniker* moniker);
    ~CAudioCodecEntry() override;

    CPtrArray m_formats;  // CAudioFormatItem*, owned
    CString m_name;
    IMoniker* m_pMoniker;  // owned
};

class CAudioCodecList : public CObject {
public:
    CAudioCodecList();  // enumerates the audio compressor category at once
    ~CAudioCodecList() override;

    int FindByName(CString name) const;  // as CVideoCodecList::FindByName
    int IndexOf(CString name) const;

    int GetCount() const { return static_cast<int>(m_entries.GetSize()); }
    CAudioCodecEntry* GetEntry(int index) const;  // null out of range

    CPtrArray m_entries;  // CAudioCodecEntry*, in enumeration order, owned
};

// Whether the suite leaves a compressor of that FriendlyName out of its list.
BOOL IsExcludedVideoCompressor(const CString& friendlyName);
BOOL IsExcludedAudioCompressor(const CString& friendlyName);

// The process-wide lists; null until the program creates them.
extern CVideoCodecList* g_videoCodecList;
extern CAudioCodecList* g_audioCodecList;
