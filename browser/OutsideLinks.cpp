#include "OutsideLinks.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDesktopServices>
#include <QEvent>
#include <QMessageBox>
#include <QWebEngineUrlScheme>

namespace outside_links {

namespace {

constexpr qsizetype kLongestShownAddress = 200;
const char kQuestionName[] = "outsideProgramQuestion";

// A question left on the screen once its window is hidden (the boss key)
// would show what the user has just hidden: it goes unanswered instead.
class GoesWithItsWindow : public QObject {
public:
    GoesWithItsWindow(QWidget* window, QMessageBox* question) : QObject(question), question_(question)
    {
        window->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Hide)
            question_->reject();
        return false;
    }

private:
    QMessageBox* question_;
};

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
    return QWebEngineUrlScheme::schemeByName(scheme.toLatin1()).name().isEmpty();
}

QString Shown(const QUrl& url)
{
    const QString address = QString::fromLatin1(url.toEncoded());
    if (address.size() <= kLongestShownAddress)
        return address;
    return address.left(kLongestShownAddress) + QStringLiteral("..");
}

void AskToOpen(QWidget* view, const QUrl& url)
{
    for (auto* open : view->findChildren<QMessageBox*>(QLatin1String(kQuestionName), Qt::FindDirectChildrenOnly))
        if (open->isVisible())
            return;
    auto* ask = new QMessageBox(QMessageBox::Question, QApplication::applicationDisplayName(),
                                QStringLiteral("网页要用电脑上的其他程序打开这个地址：\n\n%1\n\n要打开吗？").arg(Shown(url)),
                                QMessageBox::Yes | QMessageBox::No, view);
    ask->setObjectName(QLatin1String(kQuestionName));
    ask->setAttribute(Qt::WA_DeleteOnClose);
    ask->setTextFormat(Qt::PlainText);
    ask->button(QMessageBox::Yes)->setText(QStringLiteral("打开"));
    ask->button(QMessageBox::No)->setText(QStringLiteral("取消"));
    ask->setDefaultButton(QMessageBox::No);
    QObject::connect(ask, &QMessageBox::finished, ask, [url](int answer) {
        if (answer == QMessageBox::Yes)
            QDesktopServices::openUrl(url);
    });
    new GoesWithItsWindow(view->window(), ask);
    ask->open();
}

} // namespace outside_links
