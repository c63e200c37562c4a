#pragma once
// The record list screen of the catalogue modules (the module area builds it by this name).
#include "screen.h"
