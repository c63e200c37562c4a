// One set-up for the record and the money tests: the record tests' fixture is built in here too.
#include "../records/records_fixture.cpp"
