// Resource ids and template places of the shell tests' resources.
#pragma once

#define IDM_TEST_BAR        201
#define IDM_TEST_ONE_ITEM   202
#define IDT_TEST_TOOLBAR    301
#define IDT_TEST_NO_BITMAP  302
#define IDD_TEST_PORTRAIT   401
#define IDD_TEST_LANDSCAPE  402

#define ID_TEST_OPEN   40001
#define ID_TEST_SAVE   40002
#define ID_TEST_GO     40003
#define ID_TEST_CUT    40004
#define ID_TEST_PASTE  40005
#define ID_TEST_ONLY   40010
#define ID_TEST_TOOL1  40020
#define ID_TEST_TOOL2  40021
#define ID_TEST_TOOL3  40022

#define IDC_TEST_EDIT    1001
#define IDC_TEST_BUTTON  1002
#define IDC_TEST_COMBO   1003
#define IDC_TEST_CHECK   1004
#define IDC_TEST_ONLY_P  1005

// Places in dialog units: x, y, cx, cy. The two statics share id -1.
#define P_EDIT      4, 4, 100, 12
#define P_BUTTON    4, 20, 50, 14
#define P_STATIC1   4, 40, 60, 8
#define P_STATIC2   4, 52, 60, 8
#define P_COMBO     4, 64, 100, 60
#define P_CHECK     4, 80, 80, 10
#define P_ONLY      4, 96, 80, 8

#define L_EDIT      90, 4, 60, 12
#define L_BUTTON    90, 20, 40, 14
#define L_STATIC1   4, 4, 70, 8
#define L_STATIC2   4, 16, 70, 8
#define L_COMBO     90, 40, 60, 50
#define L_CHECK     4, 30, 70, 10
