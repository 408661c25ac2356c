#pragma once
// The "Audio Dump" writer filter (module KVDump3): one input pin taking any stream,
// IFileSinkFilter for the file. The file is created when the graph leaves the stopped
// state and closed at the stop; a failed write ends the stream with EC_ERRORABORT.
#include "dshow/dshow.h"

// {CBD4C504-9388-4DEE-B8EC-CFB9D4F497B1}
DEFINE_GUID(CLSID_KVAudioDump, 0xcbd4c504, 0x9388, 0x4dee, 0xb8, 0xec, 0xcf, 0xb9, 0xd4, 0xf4, 0x97, 0xb1);
