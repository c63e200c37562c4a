#pragma once
// The current company's logo for printouts (File > Set Company Logo for Printouts…).
namespace PrintLogo {
// Not available yet in this version: says so in a warning alert.
void choose();
}
