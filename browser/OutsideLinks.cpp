/*
 * Decides whether a link's address belongs to another program of the computer, by checking its
 * scheme against those the engine loads itself and those registered with QWebEngineUrlScheme.
 * AskToOpen then shows a non-blocking question owned by the view and opens the address through
 * QDesktopServices only on the user's yes. The question is found again by its object name, which
 * keeps the view to one visible question at a time.
 */
#include "OutsideLinks.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDesktopServices>
#include <QMessageBox>
#include <QWebEngineUrlScheme>

namespace outside_links {

namespace {

constexpr qsizetype kLongestShownAddress = 200;
const char kQuestionName[] = "outsideProgramQuestion";

} // namespace

bool OpensAnotherProgram(const QUrl& url)
{
    static const QStringList loadedByTheEngine{
        QStringLiteral("http"),  QStringLiteral("https"),      QStringLiteral("file"),
        QStringLiteral("data"),  QStringLiteral("about"),      QStringLiteral("blob"),
        QStringLiteral("filesystem"), QStringLiteral("javascript"), QStringLiteral("ws"),
        QStringLiteral("wss"),   QStringLiteral("view-source"), QStringLiteral("chrome"),
        QStringLiteral("devtools"), QStringLiteral("qrc"),
    };
    const QString scheme = url.scheme().toLower();
    if (scheme.isEmpty() || loadedByTheEngine.contains(scheme))
        return false;
    // A scheme registered with QWebEngineUrlScheme is the program's own; an unregistered name
    // yields a scheme with an empty name, and only that case goes out.
    return QWebEngineUrlScheme::schemeByName(scheme.toLatin1()).name().isEmpty();
}

QString Shown(const QUrl& url)
{
    const QString address = QString::fromLatin1(url.toEncoded());
    if (address.size() <= kLongestShownAddress)
        return address;
    // For example, a 250-character address shows its first 200 characters plus "..", 202 in all.
    return address.left(kLongestShownAddress) + QStringLiteral("..");
}

void AskToOpen(QWidget* view, const QUrl& url)
{
    // Only a visible question blocks; a finished box that is not yet deleted does not.
    for (auto* open : view->findChildren<QMessageBox*>(QLatin1String(kQuestionName), Qt::FindDirectChildrenOnly))
        if (open->isVisible())
            return;
    auto* ask = new QMessageBox(QMessageBox::Question, QApplication::applicationDisplayName(),
                                QStringLiteral("网页要用电脑上的其他程序打开这个地址：\n\n%1\n\n要打开吗？").arg(Shown(url)),
                                QMessageBox::Yes | QMessageBox::No, view);
    ask->setObjectName(QLatin1String(kQuestionName));
    ask->setAttribute(Qt::WA_DeleteOnClose);
    // The address is shown as plain text, never read as markup.
    ask->setTextFormat(Qt::PlainText);
    ask->button(QMessageBox::Yes)->setText(QStringLiteral("打开"));
    ask->button(QMessageBox::No)->setText(QStringLiteral("取消"));
    // Enter answers no, so a stray key press opens nothing.
    ask->setDefaultButton(QMessageBox::No);
    QObject::connect(ask, &QMessageBox::finished, ask, [url](int answer) {
        if (answer == QMessageBox::Yes)
            QDesktopServices::openUrl(url);
    });
    // open() returns at once, unlike exec().
    ask->open();
}

} // namespace outside_links
