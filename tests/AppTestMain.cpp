// The window tests need a QApplication before any widget exists; without a display they draw
// offscreen.
#include <QApplication>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Qt wants a private runtime folder; a test run gets its own when the session has none.
    std::string Runtime;
    if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR")) {
        std::string Templ = (std::filesystem::temp_directory_path() / "veltrane-runtime-XXXXXX").string();
        if (::mkdtemp(Templ.data())) {
            Runtime = Templ;
            qputenv("XDG_RUNTIME_DIR", Runtime.c_str());
        }
    }
    int Result = 0;
    {
        QApplication Application(argc, argv);
        ::testing::InitGoogleTest(&argc, argv);
        Result = RUN_ALL_TESTS();
    }
    if (!Runtime.empty()) {
        std::error_code Ec;
        std::filesystem::remove_all(Runtime, Ec);
    }
    return Result;
}
