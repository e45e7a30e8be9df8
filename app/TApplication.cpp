#include "TApplication.h"

#include "platform/ErrorReport.h"

#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>
#include <memory>

namespace {

// Qt's widgets and the engine's own dialogs; a catalog that is missing
// leaves its texts in English and is said once on the error output.
void InstallQtTranslations(QCoreApplication& application)
{
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    for (const char* catalog : {"qtbase", "qtwebengine"}) {
        auto translator = std::make_unique<QTranslator>();
        if (!translator->load(QLocale(), QLatin1String(catalog), QStringLiteral("_"), folder)) {
            qWarning("No %s translation for %s in %s", catalog, qPrintable(QLocale().name()), qPrintable(folder));
            continue;
        }
        translator->setParent(&application);
        QCoreApplication::installTranslator(translator.release());
    }
}

} // namespace

TApplication::TApplication(int& argc, char** argv) : QApplication(argc, argv) { InstallQtTranslations(*this); }

bool TApplication::notify(QObject* receiver, QEvent* event)
{
    bool handled = false;
    platform::Guarded([&] { handled = QApplication::notify(receiver, event); });
    return handled;
}
