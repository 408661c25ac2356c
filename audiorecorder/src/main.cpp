// KVAudioRecorder: the application object; the program entry comes with platform_mfc_main.
#include "recorder_app.h"

CAudioRecorderApp theApp;
