// Device change broadcasts: a watcher of the optical drives' media that tells
// every top-level window when a disc comes or goes.
#include <QCoreApplication>
#include <QTimer>

#include "devicewatch.h"
#include "internal.h"

#include <dirent.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

using namespace user::detail;

namespace {

constexpr int kPollMs = 2000;
constexpr int kMaxDrives = 26;  // the unit mask's bits

struct WatchState {
    std::mutex m;
    std::string folder = "/sys/block";
    bool known = false;    // a first look has been taken
    DWORD withMedium = 0;  // drives holding a medium at the last look
};

WatchState& Watch() {
    static auto* w = new WatchState;
    return *w;
}

// Drives (bit n for srN) that hold a medium now: their size is not zero.
DWORD DrivesWithMedium(const std::string& folder) {
    DWORD mask = 0;
    DIR* dir = opendir(folder.c_str());
    if (!dir) return 0;
    while (dirent* e = readdir(dir)) {
        if (std::strncmp(e->d_name, "sr", 2) != 0) continue;
        char* end = nullptr;
        long n = std::strtol(e->d_name + 2, &end, 10);
        if (end == e->d_name + 2 || *end || n < 0 || n >= kMaxDrives) continue;
        std::string path = folder + "/" + e->d_name + "/size";
        FILE* f = std::fopen(path.c_str(), "r");
        if (!f) continue;
        unsigned long long sectors = 0;
        if (std::fscanf(f, "%llu", &sectors) == 1 && sectors > 0) mask |= DWORD{1} << n;
        std::fclose(f);
    }
    closedir(dir);
    return mask;
}

void Poll() {
    DWORD now, before;
    bool known;
    {
        WatchState& w = Watch();
        std::lock_guard<std::mutex> g(w.m);
        now = DrivesWithMedium(w.folder);
        before = w.withMedium;
        known = w.known;
        w.withMedium = now;
        w.known = true;
    }
    if (!known) return;
    // One broadcast per drive, as each medium is its own event.
    for (int n = 0; n < kMaxDrives; ++n) {
        DWORD bit = DWORD{1} << n;
        if ((now & bit) && !(before & bit)) UserBroadcastVolumeChange(DBT_DEVICEARRIVAL, bit, DBTF_MEDIA);
        if (!(now & bit) && (before & bit)) UserBroadcastVolumeChange(DBT_DEVICEREMOVECOMPLETE, bit, DBTF_MEDIA);
    }
}

}  // namespace

namespace user::detail {

void StartDeviceWatch() {
    auto* timer = new QTimer(QCoreApplication::instance());
    QObject::connect(timer, &QTimer::timeout, [] { Poll(); });
    timer->start(kPollMs);
    Poll();  // the first look learns the drives' state
}

}  // namespace user::detail

int UserBroadcastVolumeChange(UINT event, DWORD unitMask, WORD flags) {
    DEV_BROADCAST_VOLUME volume{};
    volume.dbcv_size = sizeof volume;
    volume.dbcv_devicetype = DBT_DEVTYP_VOLUME;
    volume.dbcv_unitmask = unitMask;
    volume.dbcv_flags = flags;
    int told = 0;
    for (HWND hwnd : TopLevelWindows()) {
        if (!IsWindow(hwnd)) continue;
        DWORD_PTR answer = 0;
        if (SendMessageTimeout(hwnd, WM_DEVICECHANGE, event, reinterpret_cast<LPARAM>(&volume), SMTO_ABORTIFHUNG, 5000,
                               &answer))
            ++told;
    }
    return told;
}

void UserSetDeviceWatchFolder(const char* sysBlockDir) {
    WatchState& w = Watch();
    std::lock_guard<std::mutex> g(w.m);
    w.folder = sysBlockDir ? sysBlockDir : "/sys/block";
    w.known = false;
    w.withMedium = 0;
}

void UserPollDevicesNow() { Poll(); }
