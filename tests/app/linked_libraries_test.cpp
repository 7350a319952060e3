// The command line must run where there is no display: nothing it links may
// pull in Qt's GUI libraries. This test program links the command-line
// library and everything below it, so what is loaded here is what it needs.
#include <gtest/gtest.h>

#include <link.h>

#include <string>
#include <vector>

namespace {

std::vector<std::string> loadedObjects()
{
    std::vector<std::string> names;
    dl_iterate_phdr(
        [](dl_phdr_info *info, size_t, void *data) {
            static_cast<std::vector<std::string> *>(data)->emplace_back(info->dlpi_name ? info->dlpi_name : "");
            return 0;
        },
        &names);
    return names;
}

TEST(LinkedLibraries, TheCommandLineNeedsNoGuiLibrary)
{
    const std::vector<std::string> loaded = loadedObjects();
    bool sawQtCore = false;
    for (const std::string &name : loaded) {
        sawQtCore = sawQtCore || name.find("libQt6Core.so") != std::string::npos;
        EXPECT_EQ(name.find("libQt6Gui"), std::string::npos) << name;
        EXPECT_EQ(name.find("libQt6Widgets"), std::string::npos) << name;
    }
    EXPECT_TRUE(sawQtCore) << "the list of loaded objects is not what it seems";
}

} // namespace
