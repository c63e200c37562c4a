#pragma once
// Page setup for later printouts (File > Page Setup…).
namespace PrintSetup {
// Not available yet in this version: says so in a warning alert.
void pageSetup();
}
