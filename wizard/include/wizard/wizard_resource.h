#pragma once
// Resource and control ids of the wizard (wizard/res).

// Dialogs.
#define IDD_WIZARD_ABOUT 100
#define IDD_RECORD_BURN 132
#define IDD_WIZARD_BALLOON 154

// Pictures and strips.
#define IDJ_RECORD_BURN 150      // JPEG: the record page's background
#define IDB_WIZARD_PROGRESS 144  // progress strip, 290 wide, two rows of 15
#define IDB_WIZARD_BUTTON 145    // button strip, cells of 238 by 42
#define IDB_WIZARD_STEPS 155     // step strip, 7 states of 128 by 31

// Strings.
#define IDS_NOT_ENOUGH_SPACE 102
#define IDS_CREATING_DVD 105
#define IDS_BURNING 108
#define IDS_BURN_COMPLETE 112
#define IDS_BURN_FAILED 113
#define IDS_GETTING_READY 118
#define IDS_LEAD_OUT 119
#define IDS_ASK_STOP_RECORDING 124
#define IDS_ASK_CONTINUE_TO_DISC 125
#define IDS_DISK_FULL 126
#define IDS_CANNOT_RECORD 127
#define IDS_RECORDING 128
#define IDS_PRESS_PLAY 148
#define IDS_STEP 153
#define IDS_ASK_STOP_BURNING 154
#define IDS_FACE_NAME 162
#define IDS_TITLE_HEIGHT 163
#define IDS_TEXT_HEIGHT 164
#define IDS_BUTTON_TEXT_HEIGHT 165
#define IDS_TEXT_WEIGHT 174
#define IDS_PRODUCT_VERSION 175
#define IDS_MAKER_ADDRESS 176

// Frame buttons and the page placeholder.
#define IDC_WIZARD_PLACEHOLDER 1000
#define IDC_WIZARD_BACK 12323
#define IDC_WIZARD_NEXT 12324
#define IDC_WIZARD_FINISH 12325
#define IDC_WIZARD_CANCEL 1055
#define IDC_STEP_STRIP 1013
#define IDC_PAGE_TITLE 1002

// The record page.
#define IDC_RB_VIDEO 1014
#define IDC_RB_RECORD 1020
#define IDC_RB_STOP 1032
#define IDC_RB_PERCENT 1033
#define IDC_RB_PROGRESS 1034
#define IDC_RB_REMAINING 1035
#define IDC_RB_STATUS 1036
#define IDC_RB_INSTRUCTION 1039
#define IDC_RB_HEADING_RECORD 1040
#define IDC_RB_HEADING_BURN 1041
#define IDC_RB_REMAINING_LABEL 1045
#define IDC_RB_STEP1 1062
#define IDC_RB_STEP2 1063
#define IDC_RB_STEP3 1064

// The About box.
#define IDC_ABOUT_TITLE 1035
#define IDC_ABOUT_VERSION 1036
#define IDC_ABOUT_LINK 1065
