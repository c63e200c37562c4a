#pragma once
// Everything the screens draw with.
#include "tnabout.h"
#include "tncontrols.h"
#include "tnhelp.h"
#include "tnicon.h"
#include "tnmenus.h"
#include "tnpaint.h"
#include "tnui.h"
#include "tnwidgets.h"
