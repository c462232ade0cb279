#pragma once

// Identifiers of the saver's resources, shared by glowmites.rc and the code that uses them.

// String table.
#define IDS_DESCRIPTION 1

// The configuration dialog and its controls.
#define IDD_CONFIGURE 2003
#define IDC_STATIC -1

#define IDC_MINBAITS 1000
#define IDC_MAXBAITS 1001
#define IDC_MINMITES 1002
#define IDC_MAXMITES 1003
#define IDC_FSIZE 1004
#define IDC_BSPEED 1005
#define IDC_BACCEL 1006
#define IDC_FSPEED 1007
#define IDC_FACCEL 1008
#define IDC_HUE_RATE 1009
#define IDC_TAIL_LENGTH 1010
#define IDC_TAIL_WIDTH 1011
#define IDC_TAIL_OPAQ 1012
#define IDC_GLOW_FACTOR 1013
#define IDC_WIND_SPEED 1014
#define IDC_DRAW_BAIT 1015
#define IDC_FAST_FORWARD 1016
#define IDC_FPS 1017

// Mode weight fields: 1020 + k and 1040 + k edit mode key k + 1 (k = 0..6). Key 0, no mode at
// all, has no field.
#define IDC_WEIGHT_NORMAL 1020
#define IDC_WEIGHT_BREATHER 1021
#define IDC_WEIGHT_LOOP 1022
#define IDC_WEIGHT_PSYCHEDELIC 1023
#define IDC_WEIGHT_GLOW 1024
#define IDC_WEIGHT_HYPER 1025
#define IDC_WEIGHT_FADED 1026
#define IDC_WEIGHT_ALL_SWARM 1040
#define IDC_WEIGHT_KILL 1041
#define IDC_WEIGHT_CREATE 1042
#define IDC_WEIGHT_WIND 1043
#define IDC_WEIGHT_MATRIX 1044
#define IDC_WEIGHT_SPLIT 1045
#define IDC_WEIGHT_MERGE 1046

#define IDC_RESTORE_DEFAULTS 1100

// The live preview of the values in the fields, and the line below it that names a field the
// preview waits for.
#define IDC_PREVIEW 1200
#define IDC_PREVIEW_STATUS 1201
