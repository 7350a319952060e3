#pragma once

#include <QCoreApplication>

#include <functional>
#include <memory>

namespace brindlecap::bench {

// The body of every benchmark main: pins the environment, reads the
// benchmark flags, makes the application object and runs what the filter
// selects with the compact reporter, then prints the peak RSS. Exits
// non-zero when nothing matched or any run failed.
int runBenchmarks(int argc, char **argv,
                  const std::function<std::unique_ptr<QCoreApplication>(int &, char **)> &makeApplication);

} // namespace brindlecap::bench
