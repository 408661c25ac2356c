#pragma once
// A burner over simulated drives: real drives are never listed, the library's
// waits run a thousand times faster, posted messages and callbacks are recorded.
#include <atomic>
#include <functional>
#include <initializer_list>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "discburn/kvVideoDVD.h"
#include "scsi/sim_drive.h"
#include "testing/temp_dir.h"

namespace discburn_test {

struct Posted {
    HWND window;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    size_t logSize;  // commands the first drive had received when it was posted
};

struct CallbackRecord {
    std::atomic<int> calls{0};
    std::atomic<int> failed{-1};
};
void __stdcall RecordCallback(int failed, void* user);

class BurnerTest : public testing_support::TempDirTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // A fresh library with no drive and no callback yet, for the next case of a table.
    void Restart();
    // Installs a simulated drive and returns it; call before Start().
    std::shared_ptr<scsi::SimulatedDrive> AddDrive(scsi::SimMedium medium,
                                                   scsi::SimMediumState state = scsi::SimMediumState::Blank,
                                                   scsi::SimDriveModel model = scsi::SimDriveModel());
    // Initializes the library and chooses drive 0 of BurnMode 0.
    void Start(unsigned char mode = 0, unsigned char index = 0);

    // Waits (real time, bounded) for a condition.
    static bool WaitFor(const std::function<bool()>& done, int seconds = 30);

    static std::string Pattern(size_t bytes, unsigned seed);
    std::string ReadDisc(scsi::SimulatedDrive& drive, size_t bytes);
    static std::vector<scsi::SimLogEntry> Only(const std::vector<scsi::SimLogEntry>& log,
                                               std::initializer_list<BYTE> ops);

    std::vector<Posted> PostedMessages();

    CKVVideoDVD burner;
    CallbackRecord record;
    std::vector<std::shared_ptr<scsi::SimulatedDrive>> drives;
    HWND window = reinterpret_cast<HWND>(0x1234);
};

}  // namespace discburn_test
