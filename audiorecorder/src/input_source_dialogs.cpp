/*
 * Lets the user pick the analog input of a video device and passes each click straight to the
 * recorder's engine. Both dialogs work alike: a click handler calls Route with the engine's
 * connector type and the index of the radio button, and Route stores that index only when the
 * engine accepts the input.
 */
#include "input_source_dialogs.h"

#include "recorder_app.h"
#include "recorder_resource.h"

BEGIN_MESSAGE_MAP(CInputSourceDialog, CDialog)
ON_BN_CLICKED(IDC_SOURCE_TV, OnTv)
ON_BN_CLICKED(IDC_SOURCE_COMPOSITE, OnComposite)
ON_BN_CLICKED(IDC_SOURCE_SVIDEO, OnSVideo)
ON_BN_CLICKED(IDC_DEVICE_PROPERTIES, OnDeviceProperties)
ON_BN_CLICKED(IDC_TUNER_PROPERTIES, OnTunerProperties)
END_MESSAGE_MAP()

void CInputSourceDialog::DoDataExchange(CDataExchange* pDX) {
    CDialog::DoDataExchange(pDX);
    // DDX_Radio numbers the buttons from the first one of the group, so source 0 is TV here.
    DDX_Radio(pDX, IDC_SOURCE_TV, source);
}

// The choice holds only when the routing succeeds; the buttons show the choice either way.
void CInputSourceDialog::Route(int physicalType, int value) {
    // If Composite is clicked while source is 0 and the engine refuses, source stays 0 and
    // UpdateData checks the TV button again.
    if (RecorderEngine().SelectCrossbarInput(physicalType)) source = value;
    UpdateData(FALSE);
}

void CInputSourceDialog::OnTv() { Route(1, 0); }
void CInputSourceDialog::OnComposite() { Route(2, 1); }
void CInputSourceDialog::OnSVideo() { Route(3, 2); }
void CInputSourceDialog::OnDeviceProperties() { RecorderEngine().ShowDeviceProperties(); }
void CInputSourceDialog::OnTunerProperties() { RecorderEngine().ShowTunerProperties(); }

BEGIN_MESSAGE_MAP(CInputSourceNoTunerDialog, CDialog)
ON_BN_CLICKED(IDC_SOURCE_COMPOSITE, OnComposite)
ON_BN_CLICKED(IDC_SOURCE_SVIDEO, OnSVideo)
ON_BN_CLICKED(IDC_DEVICE_PROPERTIES, OnDeviceProperties)
END_MESSAGE_MAP()

void CInputSourceNoTunerDialog::DoDataExchange(CDataExchange* pDX) {
    CDialog::DoDataExchange(pDX);
    DDX_Radio(pDX, IDC_SOURCE_COMPOSITE, source);
}

void CInputSourceNoTunerDialog::Route(int physicalType, int value) {
    if (RecorderEngine().SelectCrossbarInput(physicalType)) source = value;
    UpdateData(FALSE);
}

// The connector types match those of the dialog with a tuner, but the group starts at Composite
// here, so the indexes are one lower and the two source values are not interchangeable.
void CInputSourceNoTunerDialog::OnComposite() { Route(2, 0); }
void CInputSourceNoTunerDialog::OnSVideo() { Route(3, 1); }
void CInputSourceNoTunerDialog::OnDeviceProperties() { RecorderEngine().ShowDeviceProperties(); }
