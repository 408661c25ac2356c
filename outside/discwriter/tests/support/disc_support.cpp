// The simulated writer of a test and reading its medium back.
#include "discwriter_test/disc_support.h"

#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "scsi/devices.h"
#include "testing/media_probe.h"
#include "testing/temp_dir.h"

namespace discwriter_test {
namespace {

// Gives a test a simulated disc writer and reads the result back by two routes. The first sends
// raw SCSI command blocks to the drive and collects the table of contents, audio sectors or data
// blocks, the last also as an image file. The second hands such an image, or a sound file, to
// command-line tools run through a shell and parses what they print or leave on disk. The free
// functions keep no state between calls and report failure by an empty or false result, whereas
// the waiter shares a counter and a result between threads under one mutex.
bool Execute(scsi::SimulatedDrive& drive, std::initializer_list<int> cdb, scsi::Direction direction, void* data,
             DWORD length) {
    scsi::Request rq;
    int i = 0;
    for (int b : cdb) rq.cdb[i++] = static_cast<BYTE>(b);
    rq.cdbLength = static_cast<BYTE>(i);
    rq.direction = direction;
    rq.data = data;
    rq.dataLength = length;
    scsi::Reply rp;
    return drive.Execute(rq, rp) != FALSE;
}

}  // namespace

SimWriter::SimWriter(const std::string& image, scsi::SimMedium medium, scsi::SimMediumState state,
                     scsi::SimDriveModel model)
    : m_drive(std::make_shared<scsi::SimulatedDrive>(image, medium, state, model)) {
    // Real devices are switched off and earlier simulated drives removed before the new one goes
    // in, so it is the one simulated drive installed. The destructor takes the drive out again but
    // does not switch real devices back on.
    scsi::SetRealDevicesEnabled(FALSE);
    scsi::RemoveSimulatedDrives();
    scsi::InstallSimulatedDrive(m_drive);
}

SimWriter::~SimWriter() { scsi::RemoveSimulatedDrives(); }

std::vector<TocEntry> ReadToc(scsi::SimulatedDrive& drive) {
    // 804 bytes hold the 4-byte header and 100 descriptors of 8 bytes: 99 tracks, the most a CD
    // can have, and the lead-out. The command block repeats the size as 0x03, 0x24.
    std::vector<BYTE> d(804, 0);
    std::vector<TocEntry> entries;
    if (!Execute(drive, {0x43, 0, 0, 0, 0, 0, 0, 0x03, 0x24, 0}, scsi::Direction::In, d.data(), 804)) return entries;
    // The length field does not count its own two bytes, hence the 2 added. With one track and the
    // lead-out it reads 18, so 20 bytes are valid and descriptors start at 4 and 12. The cap at
    // the buffer size keeps a larger claim from being followed past the end.
    const size_t length = std::min<size_t>(((d[0] << 8) | d[1]) + 2, d.size());
    for (size_t at = 4; at + 8 <= length; at += 8)
        entries.push_back({d[at + 1], d[at + 2],
                           (DWORD(d[at + 4]) << 24) | (DWORD(d[at + 5]) << 16) | (DWORD(d[at + 6]) << 8) | d[at + 7]});
    return entries;
}

std::vector<BYTE> ReadCdAudio(scsi::SimulatedDrive& drive, DWORD lba, DWORD sectors) {
    std::vector<BYTE> out;
    std::vector<BYTE> chunk;
    for (DWORD done = 0; done < sectors;) {
        // 27 sectors of 2352 bytes are 63504 bytes, the most whole sectors that stay below 64 KiB.
        // The count therefore fits the low length byte.
        const DWORD n = std::min<DWORD>(27, sectors - done);
        const DWORD at = lba + done;
        chunk.assign(n * 2352, 0);
        // Byte 1 asks for the CD-DA sector type and 0x10 for the user data alone, so a sector of
        // another type can be refused. One refusal discards the chunks already read, so a caller
        // never gets a shortened recording.
        if (!Execute(drive,
                     {0xBE, 1 << 2, int(at >> 24), int(at >> 16 & 255), int(at >> 8 & 255), int(at & 255), 0,
                      int(n >> 8), int(n & 255), 0x10, 0, 0},
                     scsi::Direction::In, chunk.data(), n * 2352))
            return {};
        out.insert(out.end(), chunk.begin(), chunk.end());
        done += n;
    }
    return out;
}

bool ReadBlocksToFile(scsi::SimulatedDrive& drive, DWORD lba, DWORD blocks, const std::string& path) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    std::vector<BYTE> chunk;
    for (DWORD done = 0; done < blocks;) {
        // 32 blocks of 2048 bytes make exactly 64 KiB per command; 70 blocks are read as 32, 32
        // and 6.
        const DWORD n = std::min<DWORD>(32, blocks - done);
        const DWORD at = lba + done;
        chunk.assign(n * 2048, 0);
        if (!Execute(drive,
                     {0x28, 0, int(at >> 24), int(at >> 16 & 255), int(at >> 8 & 255), int(at & 255), 0, int(n >> 8),
                      int(n & 255), 0},
                     scsi::Direction::In, chunk.data(), n * 2048))
            return false;
        out.write(reinterpret_cast<const char*>(chunk.data()), static_cast<std::streamsize>(chunk.size()));
        done += n;
    }
    // A failed open or write leaves the stream in its failed state, so this one test covers the
    // whole loop. When a read is refused, the blocks before it stay in the file.
    return static_cast<bool>(out);
}

std::string ReadBackImage(scsi::SimulatedDrive& drive, const std::string& image) {
    DWORD end = 0;
    // The image must reach the end of the furthest track. A closed track counts with its full
    // size, an open one just with what has been written to it.
    for (const auto& t : drive.Tracks()) end = std::max(end, t.start + (t.closed ? t.size : t.written));
    if (end == 0) {  // overwritable: as far as the volume says
        // Block 16 holds the ISO 9660 primary volume descriptor. The image file serves as scratch
        // space here and is truncated again by the full read below.
        if (!ReadBlocksToFile(drive, 16, 1, image)) return "";
        const std::string pvd = testing_support::TempDir::ReadFile(image);
        if (pvd.size() < 84) return "";
        // The volume size in blocks is stored little-endian at offset 80, so bytes 10 27 00 00
        // (hex) mean 10000 blocks. The BYTE casts stop a negative char from spreading its sign
        // into the higher bytes.
        end =
            DWORD(BYTE(pvd[80])) | DWORD(BYTE(pvd[81])) << 8 | DWORD(BYTE(pvd[82])) << 16 | DWORD(BYTE(pvd[83])) << 24;
    }
    return ReadBlocksToFile(drive, 0, end, image) ? image : "";
}

std::set<std::string> ListIso(const std::string& image, bool joliet, DWORD session) {
    const std::string command =
        "isoinfo " + std::string(joliet ? "-J " : "") +
        (session ? "-N " + std::to_string(session) + " -T " + std::to_string(session) + " " : std::string()) +
        "-f -i '" + image + "' 2>/dev/null";
    std::istringstream out(testing_support::CommandOutput(command));
    std::set<std::string> names;
    for (std::string line; std::getline(out, line);) {
        // Without Joliet the version suffix is kept, so expected names must then include it.
        if (joliet && line.size() > 2 && line.compare(line.size() - 2, 2, ";1") == 0) line.resize(line.size() - 2);
        if (!line.empty()) names.insert(line);
    }
    return names;
}

std::map<std::string, std::string> ExtractIso(const std::string& image, const std::string& folder, DWORD session) {
    // Clearing the folder first keeps files of an earlier extraction out of the result. The names
    // come from listing the folder afterwards, so a file that was not extracted is simply absent
    // from the map.
    testing_support::CommandOutput("rm -rf '" + folder + "'");
    const std::string load = session ? " -load sbsector " + std::to_string(session) : std::string();
    testing_support::CommandOutput("xorriso -abort_on FATAL -osirrox on" + load + " -indev stdio:'" + image +
                                   "' -extract / '" + folder + "' 2>/dev/null");
    std::map<std::string, std::string> files;
    std::istringstream names(testing_support::CommandOutput("ls -A '" + folder + "'"));
    for (std::string name; std::getline(names, name);)
        files[name] = testing_support::TempDir::ReadFile(folder + "/" + name);
    return files;
}

int WriteCommands(scsi::SimulatedDrive& drive) {
    int n = 0;
    // Each comparison adds 0 or 1; writes sent with another opcode are not counted.
    for (const auto& e : drive.Log()) n += e.opcode() == 0x2A;
    return n;
}

std::string MakeToneFile(const std::string& path, int rate, int channels, double seconds, const char* extraArgs) {
    char command[1024];
    std::snprintf(command, sizeof(command),
                  "ffmpeg -nostdin -loglevel error -y -f lavfi -i 'sine=frequency=440:sample_rate=%d:duration=%g' "
                  "-ac %d %s '%s' && echo ok",
                  rate, seconds, channels, extraArgs, path.c_str());
    // The shell prints "ok" after ffmpeg exits with success, which turns its exit status into text
    // that can be searched for.
    return testing_support::CommandOutput(command).find("ok") != std::string::npos ? path : std::string();
}

std::vector<BYTE> FfmpegCdPcm(const std::string& path) {
    // The raw samples pass through a file beside the source, removed once it has been read. An
    // empty result means that ffmpeg failed or decoded nothing.
    const std::string raw = path + ".ref.pcm";
    const std::string command =
        "ffmpeg -nostdin -loglevel error -y -i '" + path + "' -ar 44100 -ac 2 -f s16le '" + raw + "' && echo ok";
    std::vector<BYTE> pcm;
    if (testing_support::CommandOutput(command).find("ok") == std::string::npos) return pcm;
    std::ifstream in(raw, std::ios::binary);
    pcm.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    std::remove(raw.c_str());
    return pcm;
}

void __stdcall Waiter::Callback(int failed, void* user) {
    auto* w = static_cast<Waiter*>(user);
    // Result and count change under one lock, so a waiter that sees the count also sees the
    // result. Notifying with the lock still held keeps that waiter from returning, and perhaps
    // destroying the object, while m_done is in use.
    std::lock_guard<std::mutex> lock(w->m_lock);
    w->m_result = failed;
    ++w->m_calls;
    w->m_done.notify_all();
}

int Waiter::Wait(int seconds) {
    std::unique_lock<std::mutex> lock(m_lock);
    // The predicate covers a callback that came before the wait as well as spurious wake-ups. The
    // count is never reset, so a later Wait returns at once with the latest result.
    m_done.wait_for(lock, std::chrono::seconds(seconds), [&] { return m_calls > 0; });
    return m_calls > 0 ? m_result : -1;
}

}  // namespace discwriter_test
