#pragma once
// Resource and control ids of the wizard (wizard/res).

// Dialogs.
#define IDD_WIZARD_ABOUT 100
#define IDD_WIZARD_MAIN 102
#define IDD_SELECT_CAPTURE_DEVICE 129
#define IDD_INSERT_DISC 130
#define IDD_VIDEO_TEST 131
#define IDD_AUDIO_TEST 134
#define IDD_RECORD_SETTING 136
#define IDD_SELECT_WRITER 138
#define IDD_SELECT_VIDEO_DEVICE 139
#define IDD_NO_WRITER 140
#define IDD_NO_CAPTURE_DEVICE 141
#define IDD_AUDIO_TEST2 143
#define IDD_CHECK_SIGNAL 152
#define IDD_DVD_SETTING 157
#define IDD_ERASE 337
#define IDD_CONNECT_DEVICE 338
#define IDD_RECORD_BURN 132
#define IDD_WIZARD_BALLOON 154

// Pictures and strips.
#define IDJ_RECORD_BURN 150      // JPEG: the record page's background
#define IDB_WIZARD_PROGRESS 144  // progress strip, 290 wide, two rows of 15
#define IDB_WIZARD_BUTTON 145    // button strip, cells of 238 by 42
#define IDB_WIZARD_STEPS 155     // step strip, 7 states of 128 by 31
#define IDI_WIZARD 128           // the program's icon
#define IDJ_WIZARD_FRAME 139     // JPEG: the main window, 788 by 600
#define IDJ_NO_WRITER 140
#define IDJ_SELECT_WRITER 142
#define IDJ_INSERT_DISC 143
#define IDJ_CONNECT_DEVICE 144     // also the record setting page
#define IDJ_NO_CAPTURE_DEVICE 145  // also the capture device page
#define IDJ_VIDEO_TEST 146
#define IDJ_AUDIO_TEST 147
#define IDJ_AUDIO_TEST2 148
#define IDJ_SELECT_VIDEO_DEVICE 245
#define IDJ_CONNECTION_FIRST 160  // 160..167: the connection pictures, 735 by 390
#define IDB_WIZARD_BACK 140       // button strips, five cells each
#define IDB_WIZARD_CANCEL 141
#define IDB_WIZARD_NEXT 143
#define IDB_DVD_SETTING 156     // cells of 77 by 42
#define IDB_BROWSE 161          // cells of 38 by 22
#define IDB_PICTURE_SVIDEO 162  // picture buttons, cells of 218 or 219 by 93
#define IDB_PICTURE_USB 163
#define IDB_PICTURE_VCR 164
#define IDB_PICTURE_CAMCORDER 165
#define IDB_PICTURE_COMPOSITE 166
#define IDB_PICTURE_PCI 167
// Pictures of the extra library, when it is loaded.
#define IDX_USB_CONNECTION_FIRST 1008  // 1008..1011
#define IDX_PICTURE_USB 1003
#define IDX_NO_CAPTURE_DEVICE 1013
#define IDX_SELECT_VIDEO_DEVICE 1014

// Strings.
#define IDS_APP_TITLE 100
#define IDS_NOT_ENOUGH_SPACE 102
#define IDS_CREATING_DVD 105
#define IDS_BURNING 108
#define IDS_NOT_READY 109
#define IDS_MEDIA_NOT_APPLICABLE 110
#define IDS_BURN_COMPLETE 112
#define IDS_BURN_FAILED 113
#define IDS_ERASE_FAILED 116
#define IDS_GETTING_READY 118
#define IDS_LEAD_OUT 119
#define IDS_NOT_BLANK 120
#define IDS_ASK_ERASE 121
#define IDS_DEVICE_UNUSABLE 123
#define IDS_ASK_STOP_RECORDING 124
#define IDS_ASK_CONTINUE_TO_DISC 125
#define IDS_DISK_FULL 126
#define IDS_CANNOT_RECORD 127
#define IDS_RECORDING 128
#define IDS_ASK_SEE_VIDEO 130
#define IDS_ASK_HEAR_SOUND 131
#define IDS_OLD_DIRECTX 132
#define IDS_VIDEO_HINT_FIRST 137  // 137..139
#define IDS_AUDIO_HINT_FIRST 140  // 140..142
#define IDS_CPU_HIGH 145
#define IDS_CPU_MIDDLE 146
#define IDS_CPU_LOW 147
#define IDS_PRESS_PLAY 148
#define IDS_NO_CAPTURE_DEVICE 150
#define IDS_CPU_TOO_SLOW 151
#define IDS_STEP 153
#define IDS_ASK_STOP_BURNING 154
#define IDS_ASK_CREATE_FOLDER 156
#define IDS_INVALID_FOLDER 157
#define IDS_BEST_QUALITY 158
#define IDS_GOOD_QUALITY 159
#define IDS_NORMAL_QUALITY 160
#define IDS_RECORDING_TIME 161
#define IDS_FACE_NAME 162
#define IDS_TITLE_HEIGHT 163
#define IDS_TEXT_HEIGHT 164
#define IDS_BUTTON_TEXT_HEIGHT 165
#define IDS_VCR 166
#define IDS_CAMCORDER 167
#define IDS_USB2 168
#define IDS_PCI 169
#define IDS_COMPOSITE 170
#define IDS_SVIDEO 171
#define IDS_TEXT_WEIGHT 174
#define IDS_PRODUCT_VERSION 175
#define IDS_MAKER_ADDRESS 176
#define IDS_HELP_ITEM 178
#define IDS_SUPPORT_ADDRESS 181
#define IDS_SUPPORT_ITEM 188
#define IDS_COMPUTER_SPEC_ITEM 190
#define IDS_LANGUAGE_ID 193
#define IDS_NO_PERMISSION 197

// System menu commands of the main window.
#define IDM_WIZARD_ABOUT 16
#define IDM_WIZARD_HELP 17
#define IDM_WIZARD_SUPPORT 20
#define IDM_WIZARD_COMPUTER_SPEC 22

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

// Shared by the pages.
#define IDC_PAGE_TEXT 1038
#define IDC_PAGE_LABEL1 1039
#define IDC_PAGE_LABEL2 1040
#define IDC_SHOW_MESSAGE_BOX 1049
#define IDC_FIRST_CHOICE 9000  // radio buttons made at run time: 9000 + i

// The writer and disc pages, the erase dialog.
#define IDC_WRITER_TEXT 1037
#define IDC_DISC_EXAMPLE 1060
#define IDC_ERASE_PROGRESS 1022
#define IDC_ERASE_PERCENT 1033

// The video device page.
#define IDC_VD_VCR 1013
#define IDC_VD_CAMCORDER 1014
#define IDC_VD_USB 1015
#define IDC_VD_PCI 1016
#define IDC_VD_COMPOSITE 1017
#define IDC_VD_SVIDEO 1018
#define IDC_VD_HEADING_BUS 1041
#define IDC_VD_HEADING_CONNECTOR 1043
#define IDC_VD_LABEL_VCR 1061
#define IDC_VD_LABEL_CAMCORDER 1062
#define IDC_VD_LABEL_USB 1063
#define IDC_VD_LABEL_PCI 1064
#define IDC_VD_LABEL_COMPOSITE 1065
#define IDC_VD_LABEL_SVIDEO 1066

// The capture device page.
#define IDC_CD_VIDEO_COMBO 1067
#define IDC_CD_AUDIO_COMBO 1068
#define IDC_CD_VIDEO_LABEL 1069
#define IDC_CD_AUDIO_LABEL 1070

// The video test page and the question dialog.
#define IDC_VT_VIDEO 1014
#define IDC_VT_COMPOSITE 1005
#define IDC_VT_SVIDEO 1007
#define IDC_CS_QUESTION 1052
#define IDC_CS_NOTE 1054
#define IDC_CS_HINT1 1048
#define IDC_CS_HINT2 1050
#define IDC_CS_HINT3 1053

// The record setting page and the DVD setting dialog.
#define IDC_RS_BEST 1023
#define IDC_RS_GOOD 1025
#define IDC_RS_NORMAL 1026
#define IDC_RS_FOLDER_LABEL 1059
#define IDC_RS_FOLDER 1017
#define IDC_RS_DVD_SETTING 1013
#define IDC_RS_BROWSE 1020
#define IDC_DS_LOW 1024
#define IDC_DS_MIDDLE 1026
#define IDC_DS_HIGH 1027
