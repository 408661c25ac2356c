// The process-wide objects the engine relies on.
#include "capture/sound_card_manager.h"

CSoundCardManager g_soundCardManager;
