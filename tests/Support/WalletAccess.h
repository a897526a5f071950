#pragma once
// What the tests set of a wallet past its operations: a balance put in place as a
// fixture, with no HUD refresh and no profile save.
#include "Source/TD/World/TDPlayerStats.h"

struct WalletAccess {
    static int& money(TDPlayerStats& stats) { return stats.mMoney; }
    static int& gems(TDPlayerStats& stats) { return stats.mGems; }
};
