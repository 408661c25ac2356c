// CKVDataCDDVD: the calls of the data disc library over one writer session.
#include "datadisc/kvDataCDDVD.h"

#include "data_burn.h"
#include "discwriter/writer_session.h"

// Forwards the calls to one writer session and gathers in a DataBurn what the next burn needs.
// Free comes before LoadSession and AddFile, since it drops the results of both. StartBurnData
// hands a copy of the gathered data to the session's job, so later changes affect later burns.
// While the session gives no drive, the calls that need one answer 0 or the unknown disc type.
struct CKVDataCDDVD::State {
    discwriter::WriterSession session{discwriter::WriterKind::Dvd};
    datadisc::DataBurn burn;
};

CKVDataCDDVD::CKVDataCDDVD() : m_state(new State) { m_state->burn.label = "DISC"; }

CKVDataCDDVD::~CKVDataCDDVD() { delete m_state; }

int CKVDataCDDVD::Initialize(void) { return datadisc::InitializeIsofs() ? 1 : 0; }

int CKVDataCDDVD::Uninitialize(void) { return 1; }

// Any value other than 1 selects DVD writers, which is also the kind before the first call.
void CKVDataCDDVD::SetBurnMode(unsigned char mode) {
    m_state->session.SetKind(mode == 1 ? discwriter::WriterKind::Cd : discwriter::WriterKind::Dvd);
}

unsigned char CKVDataCDDVD::GetDriveCount(void) { return m_state->session.Count(); }

char* CKVDataCDDVD::GetDriveName(unsigned char index) { return m_state->session.Name(index); }

int CKVDataCDDVD::ChooseDrive(unsigned char index) { return m_state->session.Choose(index); }

int CKVDataCDDVD::TestUnitReady(void) {
    auto* drive = m_state->session.Drive();
    return drive && drive->TestUnitReady();
}

int CKVDataCDDVD::LoadMedium(void) {
    auto* drive = m_state->session.Drive();
    return drive && drive->LoadMedium();
}

int CKVDataCDDVD::UnloadMedium(void) {
    auto* drive = m_state->session.Drive();
    // Refused while a job runs, so the disc cannot be ejected in the middle of a burn.
    return drive && !m_state->session.Busy() && drive->UnloadMedium();
}

unsigned char CKVDataCDDVD::GetDiscType(void) {
    auto* drive = m_state->session.Drive();
    return drive ? drive->DiscType() : static_cast<unsigned char>(DISC_UNKNOWN);
}

int CKVDataCDDVD::SupportDisc(unsigned char capability) {
    auto* drive = m_state->session.Drive();
    return drive && drive->Supports(capability);
}

int CKVDataCDDVD::IsErasable(void) {
    auto* drive = m_state->session.Drive();
    return drive && !m_state->session.Busy() && drive->IsErasable();
}

unsigned long CKVDataCDDVD::GetFreeDiscBlock(void) {
    auto* drive = m_state->session.Drive();
    return drive ? drive->FreeBlocks() : 0;
}

// Does nothing while a job runs. The label and the finalize setting are kept.
void CKVDataCDDVD::Free(void) {
    if (m_state->session.Busy()) return;
    m_state->burn.files.clear();
    m_state->burn.importFrom.reset();
}

unsigned long CKVDataCDDVD::LoadSession(void) {
    auto* drive = m_state->session.Drive();
    m_state->burn.importFrom = drive ? datadisc::FindLastSession(*drive) : std::nullopt;
    // 0 is returned both for nothing found and for an overwritable medium with an image at block
    // 0; importFrom itself keeps the two apart.
    return m_state->burn.importFrom.value_or(0);
}

void CKVDataCDDVD::SetDiscLabel(char* label) {
    // A null or empty label leaves the previous one, at first "DISC".
    if (label && *label) m_state->burn.label = label;
}

void CKVDataCDDVD::SetFinalizeDisc(int finalize) { m_state->burn.finalize = finalize != 0; }

int CKVDataCDDVD::AddFile(char* discFolder, char* sourcePath, char* longName, char* shortName) {
    if (!sourcePath || !*sourcePath || m_state->session.Busy()) return 0;
    // The source is not opened here, so a missing file shows up as a failed burn. A null folder
    // means the root, and a null long name lets the burn take the name from the path.
    m_state->burn.files.push_back(
        {discFolder ? discFolder : "\\", sourcePath, longName ? longName : "", shortName ? shortName : ""});
    return 1;
}

unsigned long CKVDataCDDVD::Ready(void) { return static_cast<unsigned long>(m_state->burn.files.size()); }

int CKVDataCDDVD::StartBurnData(BurnDoneCallback callback, void* user) {
    auto& session = m_state->session;
    // The session is captured by reference for its progress counters, so it must live until the
    // job has ended.
    return session.StartJob(
        [burn = m_state->burn, &session](discwriter::MmcDrive& drive) {
            return datadisc::BurnDataDisc(drive, burn, session.blocksToWrite, session.blocksWritten);
        },
        callback, user);
}

unsigned long CKVDataCDDVD::GetBlocksToWrite(void) { return m_state->session.blocksToWrite; }

unsigned long CKVDataCDDVD::GetBlocksWritten(void) { return m_state->session.blocksWritten; }

unsigned long CKVDataCDDVD::GetErrorCode(void) { return m_state->session.TakeError(); }

int CKVDataCDDVD::StartErase(int, BurnDoneCallback callback, void* user) {
    return m_state->session.StartErase(callback, user);
}
