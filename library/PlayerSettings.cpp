/*
 * Carries each game's stored settings into its tabs in two ways. One is a script, built from a
 * bundled one with the settings put in place of a placeholder, that runs as each document is
 * created. The other is a call that applies them to the document already loaded. Each opened page
 * is hooked so the script follows top-level navigation and the settings are handed again when a
 * top-level document completes. Change writes the store before it touches any tab, and the dialogs
 * end in Change.
 */
#include "PlayerSettings.h"

#include "GameSettingsDialog.h"
#include "browser/O_WebPageControlEx.h"
#include "browser/TEmbeddedWB.h"

#include <QFile>
#include <QMessageBox>
#include <QWebEnginePage>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>

namespace {

const QString kScriptName = QStringLiteral("orvanzev-game-settings");

QString PageScript(const game_settings::Game& game)
{
    // Read once, on the first call, and shared by every later call.
    static const QString source = [] {
        QFile file(QStringLiteral(":/scripts/game_settings.js"));
        file.open(QIODevice::ReadOnly);
        return QString::fromUtf8(file.readAll());
    }();
    // replace works in place, so it runs on a copy, and the shared text keeps its placeholder for
    // the next game.
    return QString(source).replace(QLatin1String("%SETTINGS%"), QString::fromUtf8(game_settings::ForPage(game)));
}

} // namespace

TPlayerSettings::TPlayerSettings(TWebPageControlEx* pager, const QString& file, QWidget* dialogParent, QObject* parent)
    : QObject(parent), pager_(pager), dialogParent_(dialogParent), settings_(file)
{
    // The page's script has the settings before its document starts: a
    // new tab's from the start, another address's as the tab goes there.
    // The engine may start a document before it has the changed script,
    // so each document is given its settings once more when it completes.
    connect(pager, &TWebPageControlEx::PageOpened, this, [this](TWebPageEx* page, const QString& url) {
        Install(page, QUrl(url));
        connect(page->WebBrowser, &TEmbeddedWB::OnBeforeNavigate2, this,
                [this, page](TEmbeddedWB*, QObject* topLevel, const QUrl& address, bool&) {
                    if (topLevel)
                        Install(page, address);
                });
        connect(page->WebBrowser, &TEmbeddedWB::OnDocumentComplete, this,
                [this, page](TEmbeddedWB*, QObject* topLevel, const QUrl& address) {
                    if (topLevel)
                        Hand(page, settings_.For(game_settings::GameOf(address)));
                });
    });
}

void TPlayerSettings::Install(TWebPageEx* page, const QUrl& address)
{
    QWebEngineScriptCollection& scripts = page->WebBrowser->page()->scripts();
    // Earlier copies are removed by name first, so only one settings script, the one for the new
    // address, runs in later documents.
    for (const QWebEngineScript& old : scripts.find(kScriptName))
        scripts.remove(old);
    QWebEngineScript script;
    script.setName(kScriptName);
    script.setSourceCode(PageScript(settings_.For(game_settings::GameOf(address))));
    // Injected at document creation and in the main world, the settings are there before the
    // page's own scripts run and are visible to them; sub-frames get them too.
    script.setInjectionPoint(QWebEngineScript::DocumentCreation);
    script.setWorldId(QWebEngineScript::MainWorld);
    script.setRunsOnSubFrames(true);
    scripts.insert(script);
}

bool TPlayerSettings::Change(const QString& game, const game_settings::Game& settings)
{
    // When the store cannot be written, no tab is touched.
    if (!settings_.Set(game, settings))
        return false;
    for (int i = 0; i < pager_->PageCount(); ++i) {
        TWebPageEx* page = pager_->Page(i);
        const QUrl address = page->WebBrowser->page()->url();
        if (game_settings::GameOf(address) != game)
            continue;
        Install(page, address);
        // Install covers the tab's next documents and Hand its present one; two tabs of the same
        // game are both updated.
        Hand(page, settings);
    }
    return true;
}

void TPlayerSettings::Hand(TWebPageEx* page, const game_settings::Game& settings)
{
    // The guard makes the call do nothing on a document where the installed script has not defined
    // the global object.
    page->WebBrowser->page()->runJavaScript(
        QStringLiteral("window.__orvanzevGameSettings && window.__orvanzevGameSettings.apply(%1)")
            .arg(QString::fromUtf8(game_settings::ForPage(settings))),
        QWebEngineScript::MainWorld);
}

void TPlayerSettings::ForgetLocal(const QString& fileName) { Change(game_settings::LocalGame(fileName), {}); }

void TPlayerSettings::EditActive()
{
    TWebPageEx* page = pager_->ActivePage();
    if (!page)
        return;
    const QString game = game_settings::GameOf(page->WebBrowser->page()->url());
    if (game.isEmpty()) {
        QMessageBox::information(dialogParent_, QStringLiteral("键位设置"), QStringLiteral("这个页面的游戏不能设置。"));
        return;
    }
    const QString name = page->DownloadName();
    // The download name is preferred; a page without one is named by its caption.
    Edit(game, name.isEmpty() ? page->Caption() : name);
}

void TPlayerSettings::EditLocal(const QString& fileName, const QString& name)
{
    Edit(game_settings::LocalGame(fileName), name);
}

void TPlayerSettings::Edit(const QString& game, const QString& name)
{
    auto* dialog = new TGameSettingsDialog(name, settings_.For(game), dialogParent_);
    // open returns at once, and the dialog frees itself once closed, so nothing here keeps it.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    connect(dialog, &QDialog::accepted, this, [this, dialog, game] {
        if (!Change(game, dialog->Result()))
            QMessageBox::warning(dialogParent_, QStringLiteral("键位设置"),
                                 QStringLiteral("设置没能保存：无法写入设置文件，游戏的设置没有改动。"));
    });
    dialog->open();
}
