// CKVAudioCD: the calls of the audio CD library over one writer session.
#include "audiocd/kvAudioCD.h"

#include <vector>

#include "audio_burn.h"
#include "audio_decoder.h"
#include "discwriter/writer_session.h"

// Public calls are passed on to one writer session, which supplies the chosen drive, runs the jobs
// and holds their counters and error. The track list and the finalize flag live beside it and are
// copied into a burn when it starts. Until a drive is chosen, calls that need one return 0, or
// DISC_UNKNOWN for the disc type.
struct CKVAudioCD::State {
    discwriter::WriterSession session{discwriter::WriterKind::Cd};
    std::vector<audiocd::QueuedTrack> tracks;
    bool finalize = true;
};

CKVAudioCD::CKVAudioCD() : m_state(new State) {}

CKVAudioCD::~CKVAudioCD() { delete m_state; }

unsigned char CKVAudioCD::GetDriveCount(void) { return m_state->session.Count(); }

char* CKVAudioCD::GetDriveName(unsigned char index) { return m_state->session.Name(index); }

int CKVAudioCD::ChooseDrive(unsigned char index) { return m_state->session.Choose(index); }

int CKVAudioCD::TestUnitReady(void) {
    auto* drive = m_state->session.Drive();
    return drive && drive->TestUnitReady();
}

int CKVAudioCD::LoadMedium(void) {
    auto* drive = m_state->session.Drive();
    return drive && drive->LoadMedium();
}

int CKVAudioCD::UnloadMedium(void) {
    auto* drive = m_state->session.Drive();
    // Refused during a job, so the disc is not ejected in the middle of writing.
    return drive && !m_state->session.Busy() && drive->UnloadMedium();
}

unsigned char CKVAudioCD::GetDiscType(void) {
    auto* drive = m_state->session.Drive();
    return drive ? drive->DiscType() : static_cast<unsigned char>(DISC_UNKNOWN);
}

int CKVAudioCD::SupportDisc(unsigned char capability) {
    auto* drive = m_state->session.Drive();
    return drive && drive->Supports(capability);
}

int CKVAudioCD::IsErasable(void) {
    auto* drive = m_state->session.Drive();
    // The drive is not queried during a job, so 0 can also mean busy.
    return drive && !m_state->session.Busy() && drive->IsErasable();
}

unsigned long CKVAudioCD::GetFreeDiscBlock(void) {
    auto* drive = m_state->session.Drive();
    return drive ? drive->FreeBlocks() : 0;
}

int CKVAudioCD::GetValid(char* path) { return path && audiocd::IsDecodableAudio(path); }

int CKVAudioCD::Free(void) {
    // The list is kept and 0 returned while a job runs.
    if (m_state->session.Busy()) return 0;
    m_state->tracks.clear();
    return 1;
}

void CKVAudioCD::SetFinalizeDisc(int finalize) { m_state->finalize = finalize != 0; }

int CKVAudioCD::AddAudio(char* path, int, unsigned short gap) {
    // Only the path's presence is checked here; a file that does not decode is queued all the same
    // and fails the burn later.
    if (!path || !*path || m_state->session.Busy()) return 0;
    m_state->tracks.push_back({path, gap});
    return 1;
}

int CKVAudioCD::StartBurn(BurnDoneCallback callback, void* user) {
    if (m_state->tracks.empty()) return 0;
    auto& session = m_state->session;
    // The job owns copies of the tracks and the flag, so later changes to the list do not reach
    // it. The session is captured by reference and has to outlive the job, which updates its
    // counters.
    return session.StartJob(
        [tracks = m_state->tracks, finalize = m_state->finalize, &session](discwriter::MmcDrive& drive) {
            return audiocd::BurnAudioCd(drive, tracks, finalize, session.blocksToWrite, session.blocksWritten);
        },
        callback, user);
}

unsigned long CKVAudioCD::GetBlocksToWrite(void) { return m_state->session.blocksToWrite; }

unsigned long CKVAudioCD::GetBlocksWritten(void) { return m_state->session.blocksWritten; }

unsigned long CKVAudioCD::GetErrorCode(void) { return m_state->session.TakeError(); }

int CKVAudioCD::StartErase(int, BurnDoneCallback callback, void* user) {
    // The `quick` argument is ignored: both values start the same erase.
    return m_state->session.StartErase(callback, user);
}
