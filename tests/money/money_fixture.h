#pragma once
// The money tests work like the record tests: temporary data and settings folders set before main,
// United States English, a company of their own per test (RecFixture).
#include "../records/records_fixture.h"
