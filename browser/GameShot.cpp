/*
 * Takes a PNG picture of the active tab's game. Take checks that the page plays a movie and lets
 * only one picture be under way at a time through taking_. GrabMovie asks the page's main world
 * for the game view's box, turns it into view pixels, clips it to the view and grabs that part of
 * the widget. The answer comes back to a callback that makes the folder, names the file with
 * FileName, adds " (n)" when the name is taken, writes it through WritePng and emits Saved or
 * Failed.
 */
#include "GameShot.h"

#include "O_WebPageControlEx.h"
#include "TEmbeddedWB.h"

#include "platform/AtomicFile.h"

#include <QBuffer>
#include <QDateTime>
#include <QDir>
#include <QImage>
#include <QPixmap>
#include <QPointer>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QWebEnginePage>
#include <QWebEngineScript>

namespace {

// FileName cuts the cleaned game name to this many characters before the time is added.
constexpr int kMostNameChars = 60;

} // namespace

TGameShot::TGameShot(TWebPageControlEx* pager, QString folder, QObject* parent)
    : QObject(parent), pager_(pager), folder_(std::move(folder))
{
}

QString TGameShot::PicturesFolder()
{
    // writableLocation gives an empty string when the platform names no pictures folder; the home
    // folder's Pictures is used instead.
    QString pictures = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    if (pictures.isEmpty())
        pictures = QDir::home().filePath(QStringLiteral("Pictures"));
    return QDir(pictures).filePath(QStringLiteral("zev子截图"));
}

QString TGameShot::FileName(const QString& game, const QDateTime& time)
{
    // Each run of control characters or of characters a Windows file name cannot hold becomes one
    // space, so "A:B/C" gives "A B C".
    static const QRegularExpression unfit(QStringLiteral(R"([\x00-\x1f\x7f/\\:*?"<>|]+)"));
    QString name = game;
    name.replace(unfit, QStringLiteral(" "));
    // simplified trims and collapses spaces before the cut. Leading dots go after the cut, so a
    // name made only of dots ends up empty and takes the default name.
    name = name.simplified().left(kMostNameChars);
    while (name.startsWith(QLatin1Char('.')))
        name.remove(0, 1);
    if (name.isEmpty())
        name = QStringLiteral("游戏");
    // Take depends on the name ending in the four characters ".png" when it chops it.
    return name + time.toString(QStringLiteral("_yyyyMMdd_HHmmss")) + QStringLiteral(".png");
}

void TGameShot::GrabMovie(TWebPageEx* page, QObject* context, std::function<void(const QImage&, const QString&)> done)
{
    // The answer is null when the page has no game view object; it must be a list of exactly four
    // numbers (x, y, width, height) to be used.
    const QString box = QStringLiteral("(function () { var v = window.__orvanzevGameView; return v ? v.box() : null; })()");
    page->WebBrowser->page()->runJavaScript(box, QWebEngineScript::MainWorld,
                                            [guard = QPointer<QObject>(context), asked = QPointer<TWebPageEx>(page),
                                             done = std::move(done)](const QVariant& answer) {
        // With context gone, done is never called at all.
        if (!guard)
            return;
        const QVariantList box = answer.toList();
        if (!asked || box.size() != 4) {
            done({}, QStringLiteral("找不到游戏的画面。"));
            return;
        }
        // The page's pixels to the view's.
        TEmbeddedWB* view = asked->WebBrowser;
        const qreal zoom = view->page()->zoomFactor();
        // The box is in page pixels and is scaled by the zoom: (10, 20, 300, 200) at zoom 1.5
        // gives (15, 30, 450, 300). toAlignedRect rounds outward to whole pixels, and the
        // intersection keeps only the part inside the view.
        const QRect area = QRectF(box[0].toDouble() * zoom, box[1].toDouble() * zoom, box[2].toDouble() * zoom,
                                  box[3].toDouble() * zoom)
                               .toAlignedRect()
                               .intersected(view->rect());
        if (area.width() < 1 || area.height() < 1 || !view->isVisible()) {
            done({}, QStringLiteral("游戏的画面不在窗口里。"));
            return;
        }
        done(view->grab(area).toImage(), {});
    });
}

void TGameShot::Take()
{
    TWebPageEx* page = pager_->ActivePage();
    if (!page || !page->PlaysMovie) {
        emit Failed(QStringLiteral("这个页面没有游戏。"));
        return;
    }
    if (taking_)
        return;
    taking_ = true;
    // The name is fixed now, so switching tabs before the answer comes does not change it.
    const QString game = page->DownloadName().isEmpty() ? page->Caption() : page->DownloadName();
    GrabMovie(page, this, [this, game](const QImage& picture, const QString& failure) {
        // Cleared before any early return, so a failed picture does not block the next Take.
        taking_ = false;
        if (picture.isNull()) {
            emit Failed(failure);
            return;
        }
        QDir folder(folder_);
        // mkpath makes folder_ and any missing parents, and also succeeds when the folder is
        // already there.
        if (!folder.mkpath(QStringLiteral("."))) {
            emit Failed(QStringLiteral("无法建立文件夹 %1。").arg(QDir::toNativeSeparators(folder_)));
            return;
        }
        const QString name = FileName(game, QDateTime::currentDateTime());
        QString file = folder.filePath(name);
        // Two pictures in one second.
        for (int n = 2; QFileInfo::exists(file); ++n)
            file = folder.filePath(name.chopped(4) + QStringLiteral(" (%1).png").arg(n));
        if (!WritePng(picture, file)) {
            emit Failed(QStringLiteral("无法写入 %1。").arg(QDir::toNativeSeparators(file)));
            return;
        }
        emit Saved(file);
    });
}

// Qt's own one-step file says a write on a full disk succeeded, and leaves
// an empty file: the picture is made first, then written.
bool TGameShot::WritePng(const QImage& picture, const QString& file)
{
    QByteArray png;
    QBuffer buffer(&png);
    // Any step that fails gives false before the file is touched.
    return buffer.open(QIODevice::WriteOnly) && picture.save(&buffer, "PNG") && platform::ReplaceFileContent(file, png);
}
