// Control and template ids of the framework tests' own dialog.
#pragma once
#define IDD_TEST      200
#define IDC_EDIT      201
#define IDC_DRAWN     202
#define IDC_LABEL     203
#define IDC_PUSH      204
#define IDC_PUSH2     205
