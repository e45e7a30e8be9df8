// Runs GoogleTest inside a Qt application set up as the program sets up its
// own: the browser's scheme, the engine's switches and the window's locale.
#include "app/TApplication.h"
#include "browser/EngineOptions.h"
#include "browser/FlashPlayer.h"

#include <QApplication>
#include <QByteArray>
#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

namespace {

// CTest hands each case a display as a resource whose id is the display's
// number ("id:1,slots:1"); without one the case keeps DISPLAY as it is.
void UseGivenDisplay()
{
    const QByteArray given = qgetenv("CTEST_RESOURCE_GROUP_0_DISPLAYS");
    for (const QByteArray& field : given.split(','))
        if (field.startsWith("id:"))
            qputenv("DISPLAY", ":" + field.mid(3));
}

// The engine's profile, the settings, the downloads and the sound server's
// socket of this process live in folders of its own, so that test processes
// can run side by side.
void UsePrivateHome(const QTemporaryDir& home)
{
    const QByteArray root = QFile::encodeName(home.path());
    qputenv("HOME", root);
    for (const char* name : {"XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_CONFIG_HOME", "XDG_RUNTIME_DIR"}) {
        const QByteArray folder = root + '/' + QByteArray(name).mid(4).toLower();
        QDir().mkpath(QFile::decodeName(folder));
        QFile::setPermissions(QFile::decodeName(folder), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        qputenv(name, folder);
    }
}

} // namespace

int main(int argc, char* argv[])
{
    // Listing the tests (at build time, with no display) needs no application.
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--gtest_list_tests") == 0) {
            testing::InitGoogleTest(&argc, argv);
            return RUN_ALL_TESTS();
        }
    }
    UseGivenDisplay();
    const QTemporaryDir home(QDir::tempPath() + QStringLiteral("/orvanzev-test-XXXXXX"));
    if (!home.isValid())
        return EXIT_FAILURE;
    UsePrivateHome(home);
    flash::RegisterScheme();
    engine_options::BeforeApplication();
    TApplication application(argc, argv);
    engine_options::AfterApplication();
    QApplication::setApplicationName(QStringLiteral("orvanzev-tests"));
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
