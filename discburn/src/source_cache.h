#pragma once
// The source cache: a reader thread that turns the growing image (numbered
// pieces) into a queue of 64 KiB blocks ahead of the burn thread.
#include "burn_state.h"

namespace discburn {

// Name of piece n of the image: the path itself, then path + "1", "2", ...
std::string PieceName(const std::string& image, int piece);
// Size in bytes of all pieces, up to the first one missing.
ULONGLONG ImageSize(const std::string& image);

void StartCacheThread(BurnEngine& engine);
// Length of the block now in the engine's write block; 0 when everything was handed
// out (or the reader ended); -1 when no block is ready yet.
int NextCacheBlock(BurnEngine& engine);
// Frees every queued block.
void ClearCacheQueue(BurnEngine& engine);

}  // namespace discburn
