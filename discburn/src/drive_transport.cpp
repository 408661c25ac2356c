// The pass-through route: every request goes to the platform's SCSI
// transport of the selected drive. The descriptor stays open while the drive
// is selected, so that a medium lock holds between commands.
#include "drive_transport.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "drive_queries.h"
#include "mmc_commands.h"

namespace discburn {
namespace {

// Carries SCSI requests to the selected drive and keeps the table from which a drive is selected.
// An enumeration fills the table, SelectDrive copies one row into the current address, and
// SendCommand then fills in each request and hands it to SendPassThrough, which opens the
// descriptor on demand. The outcome is left both in the request and in the drive's sense,
// lastSense, lastOsError and lastTransferred fields. Control characters in INQUIRY texts become
// spaces, so that an embedded zero cannot cut a name short.
void CleanText(BYTE* text, int count) {
    for (int i = 0; i < count; ++i)
        if (text[i] < 0x20) text[i] = ' ';
}

// Expects at least 48 bytes of INQUIRY data. The fields there carry no terminator, so each local
// array is zeroed and one byte longer than its field. A long device path shortens the name instead
// of overrunning the row.
void FillRowTexts(DriveEntry& row, const BYTE* inquiry) {
    char vendor[9] = {}, product[17] = {}, revision[17] = {};
    std::memcpy(vendor, inquiry + 8, 8);
    std::memcpy(product, inquiry + 16, 16);
    std::memcpy(revision, inquiry + 32, 16);
    std::snprintf(row.name, sizeof(row.name), "%s %s %s", row.device.path.c_str(), vendor, product);
    std::snprintf(row.revision, sizeof(row.revision), "%s", revision);
}

}  // namespace

// The platform id is 2 on the NT line and 1 on Windows 95 and its successors. The plain structure
// is tried when the extended one is refused.
int IsNtPlatform() {
    OSVERSIONINFOEXA extended = {};
    extended.dwOSVersionInfoSize = sizeof(OSVERSIONINFOEXA);
    if (GetVersionEx(reinterpret_cast<LPOSVERSIONINFOA>(&extended))) return extended.dwPlatformId > 1;
    OSVERSIONINFOA plain = {};
    plain.dwOSVersionInfoSize = sizeof(OSVERSIONINFOA);
    if (GetVersionEx(&plain)) return plain.dwPlatformId > 1;
    return 0;
}

// Returns SS_COMP or SS_ERR. A nonzero retry turns off the resend after a medium change, so the
// recursion goes one level deep at most.
BYTE SendPassThrough(MmcDrive& drive, ScsiRequest& request, int retry) {
    if (!drive.handle) {
        DWORD error = 0;
        drive.handle = scsi::OpenDevice(drive.device, &error);
        if (!drive.handle) {
            drive.lastOsError = error;
            // Callers size their parsing by lastTransferred, so a count from the previous command
            // must not survive a failed open.
            drive.lastTransferred = 0;
            request.SRB_Status = SS_ERR;
            return SS_ERR;
        }
    }
    scsi::Request rq;
    std::memcpy(rq.cdb, request.CDBByte, sizeof(rq.cdb));
    rq.cdbLength = std::min<BYTE>(request.SRB_CDBLen, 16);
    if (request.SRB_Flags & SRB_DIR_IN) {
        rq.direction = scsi::Direction::In;
    } else if (request.SRB_Flags & SRB_DIR_OUT) {
        rq.direction = scsi::Direction::Out;
    }
    rq.data = request.SRB_BufPointer;
    rq.dataLength = request.SRB_BufLen;
    rq.timeoutMs = scsi::kDefaultTimeoutMs;

    scsi::Reply reply;
    drive.handle->Execute(rq, reply);
    // An operating system error is kept only when the command did not reach the drive. SendCommand
    // relies on this to tell a lost drive from a refused command.
    drive.lastOsError = reply.delivered ? 0 : reply.osError;
    drive.lastTransferred = reply.transferred;
    if (reply.Good()) {
        request.SRB_Status = SS_COMP;
    } else {
        request.SRB_Status = SS_ERR;
        // Sense and target status are filled in on failure only. SendCommand reads both after a
        // success too, so a request has to start out zeroed.
        std::memcpy(request.SenseArea, reply.sense, kSenseBytes);
        request.SRB_TargStat = reply.status;
    }
    // A changed medium is reported once; the command is sent again on a
    // freshly opened descriptor.
    if (!retry && reply.delivered && reply.SenseKey() == kMediumChangedKey && reply.Asc() == kMediumChangedAsc) {
        // A job running on the old medium must not carry on with the new one.
        drive.mediumChanged = 1;
        // Recorded here because the resend clears the request's sense and may succeed, after which
        // nothing else would show the change.
        drive.lastSense = PackSense(reply.sense[2], reply.Asc(), reply.Ascq());
        // Dropping the descriptor makes the nested call open a new one from drive.device.
        drive.handle.reset();
        std::memset(request.SenseArea, 0, kSenseBytes);
        request.SRB_TargStat = 0;
        return SendPassThrough(drive, request, 1);
    }
    return request.SRB_Status;
}

BYTE SendCommand(MmcDrive& drive, ScsiRequest& request) {
    // Without a selection nothing is sent, and the sense and error fields keep their earlier
    // values.
    if (!drive.selected) {
        request.SRB_Status = SS_ERR;
        return SS_ERR;
    }
    request.SRB_Cmd = SC_EXEC_SCSI_CMD;
    request.SRB_HaId = drive.adapter;
    request.SRB_Target = drive.target;
    request.SRB_Lun = drive.lun;
    request.SRB_SenseLen = kSenseBytes;
    // Both routes end in the same transport, which completes synchronously.
    const BYTE status = SendPassThrough(drive, request, 0);
    // Busy needs a failed command as well as the busy status, so a good reply clears the flag.
    drive.busy = status != SS_COMP && request.SRB_TargStat == scsi::kStatusBusy;
    std::memcpy(drive.sense, request.SenseArea, kSenseBytes);
    // A failure always leaves its cause, even when the sense has no ASC or
    // there is no sense at all, so that the user is told why.
    if (drive.sense[12] != 0 || (status != SS_COMP && (drive.sense[2] & 0x0F) != 0)) {
        drive.lastSense = PackSense(drive.sense[2], drive.sense[12], drive.sense[13]);
    } else if (status != SS_COMP && drive.busy) {
        // Sense data comes first as the cause, then a busy drive, then a failed delivery. A
        // success without an ASC leaves lastSense alone, so it can still hold an older failure;
        // the jobs reset it themselves.
        drive.lastSense = BURN_ERROR_DRIVE_BUSY;
    } else if (status != SS_COMP && drive.lastOsError != 0) {
        drive.lastSense = BURN_ERROR_DRIVE_LOST;
    }
    return status;
}

namespace {

constexpr UINT kIconError = 0x10;  // MB_ICONERROR

// INQUIRY of 64 bytes on an open transport; TRUE for an answering CD/DVD device.
bool InquireOptical(MmcDrive& drive, std::unique_ptr<scsi::Transport> handle, const scsi::DeviceInfo& device,
                    BYTE* inquiry) {
    // Puts the candidate in place of the current device, because SendPassThrough works on
    // drive.handle and reopens from drive.device. Both enumerations therefore restore drive.device
    // at the end.
    drive.handle = std::move(handle);
    drive.device = device;
    ScsiRequest rq = {};
    rq.SRB_Cmd = SC_EXEC_SCSI_CMD;
    rq.SRB_Flags = SRB_EVENT_NOTIFY | SRB_DIR_IN;
    rq.SRB_BufLen = 64;
    rq.SRB_BufPointer = inquiry;
    rq.SRB_SenseLen = kSenseBytes;
    rq.SRB_CDBLen = 6;
    rq.CDBByte[0] = 0x12;
    rq.CDBByte[4] = 64;
    // The low five bits are the device type, and 5 stands for CD/DVD devices.
    const bool ok = SendPassThrough(drive, rq, 0) == SS_COMP && (inquiry[0] & 0x1F) == 5;
    // The descriptor is closed whatever the answer was, so a drive selected earlier is opened
    // again by its next command.
    drive.handle.reset();
    // These are bytes 8 to 47, just the range FillRowTexts copies.
    if (ok) CleanText(inquiry + 8, 40);
    return ok;
}

}  // namespace

// Returns 0 only when the system lists no devices. When devices exist but none answers as an
// optical drive, the result is 1 with an empty table.
int EnumerateDrivesAspi(MmcDrive& drive) {
    drive.tableCount = 0;
    const std::vector<scsi::DeviceInfo> devices = scsi::ListDevices();
    if (devices.empty()) {
        ShowMessageBox("No ASPI managers were found!!", nullptr, kIconError);
        return 0;
    }
    drive.ready = 1;
    const scsi::DeviceInfo wasDevice = drive.device;
    int highest = -1;
    for (const auto& device : devices)
        if (device.hasAddress) highest = std::max(highest, device.host);
    for (const auto& device : devices) {
        if (drive.tableCount >= kMaxDrives) break;
        DWORD error = 0;
        std::unique_ptr<scsi::Transport> handle = scsi::OpenDevice(device, &error);
        BYTE inquiry[64] = {};
        if (!handle || !InquireOptical(drive, std::move(handle), device, inquiry)) continue;
        DriveEntry& entry = drive.table[drive.tableCount++];
        entry = DriveEntry();
        entry.device = device;
        // Drives without an address get adapter numbers above the highest real one: with hosts 0
        // and 1 they become 2, 3 and so on.
        entry.adapter = static_cast<BYTE>(device.hasAddress ? device.host : ++highest);
        entry.target = static_cast<BYTE>(device.hasAddress ? device.target : 0);
        entry.lun = static_cast<BYTE>(device.hasAddress ? device.lun : 0);
        FillRowTexts(entry, inquiry);
    }
    drive.device = wasDevice;
    return 1;
}

// Fills the table from both ends, addressed drives from the top and the others from the bottom,
// and then closes the gap. The result is 1 even when nothing was found, so callers have to look at
// tableCount.
int EnumerateDrives(MmcDrive& drive) {
    drive.tableCount = 0;
    const std::vector<scsi::DeviceInfo> devices = scsi::ListDevices();
    int top = 0, bottom = kMaxDrives - 1;
    std::vector<int> unaddressed;
    bool anyOpened = false;
    const bool wasSelected = drive.selected;
    const scsi::DeviceInfo wasDevice = drive.device;
    for (const auto& device : devices) {
        if (top > bottom) break;  // the table is full
        DWORD error = 0;
        std::unique_ptr<scsi::Transport> handle = scsi::OpenDevice(device, &error);
        if (!handle) continue;
        anyOpened = true;
        int row;
        if (device.hasAddress) {
            row = top++;
            drive.table[row].adapter = static_cast<BYTE>(device.host);
            drive.table[row].target = static_cast<BYTE>(device.target);
            drive.table[row].lun = static_cast<BYTE>(device.lun);
        } else {
            // Parked at the far end for now, since the number of addressed drives is not yet
            // known.
            row = bottom--;
            drive.table[row].adapter = 0;
            drive.table[row].target = 0;
            drive.table[row].lun = 0;
            unaddressed.push_back(row);
        }
        DriveEntry& entry = drive.table[row];
        entry.device = device;
        entry.name[0] = entry.revision[0] = 0;

        // A drive that does not answer is still listed, with empty texts.
        BYTE inquiry[64] = {};
        if (InquireOptical(drive, std::move(handle), device, inquiry)) FillRowTexts(entry, inquiry);
    }
    drive.device = wasDevice;
    drive.selected = wasSelected;
    if (anyOpened) {
        drive.ready = 1;
        drive.passThrough = 1;
    }
    // Drives without a SCSI address follow the addressed ones, numbered above them.
    int highest = -1;
    for (int r = 0; r < top; ++r) highest = std::max<int>(highest, drive.table[r].adapter);
    std::vector<DriveEntry> moved;
    for (int row : unaddressed) {
        // Parked rows are copied out before any is placed, because source and target can overlap.
        // In a table of four with two addressed drives, the parked rows 3 and 2 move to 2 and 3.
        moved.push_back(drive.table[row]);
        drive.table[row] = DriveEntry();
    }
    int next = top;
    for (DriveEntry& entry : moved) {
        // Adapters 0 and 2 among the addressed drives make the first of these 3.
        entry.adapter = static_cast<BYTE>(++highest);
        drive.table[next++] = entry;
    }
    drive.tableCount = static_cast<BYTE>(next);
    return 1;
}

int SelectDrive(MmcDrive& drive, int row) {
    if (row < 0 || row >= drive.tableCount) return 0;
    EnterCriticalSection(&drive.commandLock);
    const DriveEntry& entry = drive.table[row];
    drive.selectedRow = static_cast<BYTE>(row);
    drive.adapter = entry.adapter;
    drive.target = entry.target;
    drive.lun = entry.lun;
    drive.device = entry.device;
    // Set before the INQUIRY, since SendCommand refuses to send anything while no drive is
    // selected.
    drive.selected = true;
    // The old descriptor belongs to the previous drive; the next command opens the new one.
    drive.handle.reset();
    BYTE inquiry[32] = {};
    int ok = Inquiry(drive, inquiry);
    if (ok) {
        std::memcpy(drive.vendor, inquiry + 8, 8);
        drive.vendor[8] = 0;
        std::memcpy(drive.product, inquiry + 16, 16);
        drive.product[16] = 0;
        // The result is not looked at: a drive that answers INQUIRY is selected even if its
        // capabilities cannot be read. When INQUIRY itself fails, 0 is returned but the row stays
        // selected.
        RefreshCapabilities(drive);
    }
    LeaveCriticalSection(&drive.commandLock);
    return ok;
}

}  // namespace discburn
