/*
 * Frees two libraries, nulling both handles so a repeated call does nothing, and runs the system
 * information launcher.
 */
#include "ui/program_services.h"

#include "ui/system_info_launcher.h"

void FreeResourceLibraries(HINSTANCE& first, HINSTANCE& second) {
    for (HINSTANCE* library : {&first, &second}) {
        if (*library) ::FreeLibrary(*library);
        *library = nullptr;
    }
}

void CheckComputerSpec() { CSystemInfoLauncher().Run(); }
