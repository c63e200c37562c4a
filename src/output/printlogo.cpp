#include "output/printlogo.h"
#include "kit/tnabout.h"

namespace PrintLogo {
void choose()
{
    TnAlert::show("Company Logo", "Setting a company logo for printouts is not available yet in this version.");
}
}
