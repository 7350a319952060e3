#pragma once

#include "fake_mobile_device.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

namespace brindlecap::test {

// One test's use of the fake framework: starts from a reset fake and, at the
// end, expects no misuse of handles or connections and no value leaked.
// Declare it before anything that holds framework handles or values, so
// those are gone when it checks.
class FakeMobileDeviceScope
{
public:
    FakeMobileDeviceScope()
    {
        fakemd_reset();
        m_liveAtStart = bc_live_objects();
    }

    ~FakeMobileDeviceScope()
    {
        EXPECT_EQ(violations(), "") << "the fake framework saw misuse";
        // The fake gives back the values it holds, so that only the
        // program's own leaks remain.
        fakemd_reset();
        EXPECT_EQ(bc_live_objects(), m_liveAtStart) << "framework values were leaked";
    }

    FakeMobileDeviceScope(const FakeMobileDeviceScope &) = delete;
    FakeMobileDeviceScope &operator=(const FakeMobileDeviceScope &) = delete;

    static std::string violations() { return takeText(fakemd_violations()); }

    // For tests that provoke misuse on purpose.
    static std::string takeViolations()
    {
        std::string text = violations();
        fakemd_clear_violations();
        return text;
    }

    // "op(UDID)@main" entries, optionally only those of one op.
    static std::vector<std::string> callLog(const std::string &op = {})
    {
        std::vector<std::string> entries;
        std::istringstream lines(takeText(fakemd_call_log()));
        for (std::string line; std::getline(lines, line);) {
            if (op.empty() || line.rfind(op + "(", 0) == 0)
                entries.push_back(line);
        }
        return entries;
    }

    static std::vector<std::string> uninstalled(md_device_ref device)
    {
        std::vector<std::string> entries;
        std::istringstream lines(takeText(fakemd_uninstalled(device)));
        for (std::string line; std::getline(lines, line);)
            entries.push_back(line);
        return entries;
    }

    // Takes a text the fake handed out and frees it.
    static std::string takeText(char *text)
    {
        std::string copy = text ? text : "";
        fakemd_free(text);
        return copy;
    }

private:
    int64_t m_liveAtStart = 0;
};

} // namespace brindlecap::test
