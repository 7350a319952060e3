#pragma once

namespace brindlecap::test {

// Pins what tests must not inherit from the machine: a time zone with an
// offset and daylight saving (so a missing UTC conversion shows), the en_US
// locale, and Qt's test folders instead of the user's own.
void pinTestEnvironment();

} // namespace brindlecap::test
