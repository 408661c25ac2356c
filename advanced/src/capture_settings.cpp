// The capture settings block and the WMV description block.
#include "capture_settings.h"

#include <cstring>

CaptureSettingsBlock CaptureSettings;
WmvStartBlock g_wmvInfo;

void ClearCaptureSettings() {
    std::memset(&CaptureSettings, 0, sizeof CaptureSettings);
    std::memset(&g_wmvInfo, 0, sizeof g_wmvInfo);
}
