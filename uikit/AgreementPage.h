// The address of the game's user agreement page, opened by the agreement link.
#pragma once

#define RV_AGREEMENT_URL L"https://portal.lumora.example/reg/xieyi.shtml"
