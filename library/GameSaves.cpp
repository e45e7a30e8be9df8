#include "GameSaves.h"

#include "KeptFiles.h"
#include "PageWait.h"
#include "browser/BrowserProfile.h"
#include "browser/LocalGamePages.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUuid>
#include <QWebEnginePage>
#include <QWebEngineScript>
#include <memory>

namespace {

// Set in the game's storage once the saved data carried from the web has
// been taken, so that it is taken once only.
const QString kCarried = QStringLiteral("orvanzev:saves-carried");
// Changed with every replacement or clearing of the saved data: a game's
// page open from before leaves the new data alone.
const QString kGeneration = QStringLiteral("orvanzev:saves-generation");
// The old saved data, kept while a replacement writes the new.
const QString kAside = QStringLiteral("orvanzev:saves-before");

// A script that first undoes an unfinished replacement, then runs body.
QString Recovered(const QString& body)
{
    return QStringLiteral("(%1)(localStorage);").arg(local_games::SavesRecoveryScript()) + body;
}

QString Json(const QVariantMap& map)
{
    return QString::fromUtf8(QJsonDocument(QJsonObject::fromVariantMap(map)).toJson(QJsonDocument::Compact));
}

} // namespace

TGameSaves::TGameSaves(QString gamesFolder, int waitMs, QObject* parent)
    : QObject(parent), gamesFolder_(std::move(gamesFolder)), waitMs_(waitMs)
{
}

QVariant TGameSaves::RunInOrigin(const QString& fileName, const QString& script, bool* ran)
{
    // A page of its own for each call: a late answer goes to a page that
    // is gone.
    auto* page = new QWebEnginePage(BrowserProfile(), this);
    const std::unique_ptr<QWebEnginePage, void (*)(QWebEnginePage*)> owner(page, [](QWebEnginePage* p) { p->deleteLater(); });
    auto loaded = std::make_shared<bool>(false);
    if (!AwaitAnswer(waitMs_, [&](auto done) {
            connect(page, &QWebEnginePage::loadFinished, page, [loaded, done](bool ok) {
                *loaded = ok;
                done();
            });
            page->load(local_games::SavesPage(gamesFolder_, fileName));
        })
        || !*loaded)
        return {};
    auto answer = std::make_shared<QVariant>();
    if (ran)
        *ran = true;
    AwaitAnswer(waitMs_, [&](auto done) {
        page->runJavaScript(script, QWebEngineScript::ApplicationWorld, [answer, done](const QVariant& value) {
            *answer = value;
            done();
        });
    });
    return *answer;
}

std::optional<QVariantMap> TGameSaves::Read(const QString& fileName)
{
    const QVariantMap answer = RunInOrigin(fileName, Recovered(QStringLiteral(
        "(function(){var out={};for(var i=0;i<localStorage.length;i++){var k=localStorage.key(i);"
        "if(k.indexOf('orvanzev:')!==0)out[k]=localStorage.getItem(k);}"
        "return {saves:out,carried:localStorage.getItem('%1')!==null};})()").arg(kCarried))).toMap();
    if (!answer.contains(QStringLiteral("saves")))
        return std::nullopt;
    QVariantMap saves = answer.value(QStringLiteral("saves")).toMap();
    if (answer.value(QStringLiteral("carried")).toBool())
        return saves;
    // What the game saved on the web, not yet taken into its storage.
    if (const std::optional<QString> kept = KeptFolderOf(gamesFolder_, fileName)) {
        QFile carried(QDir(*kept).filePath(QStringLiteral("saves.json")));
        if (carried.open(QIODevice::ReadOnly) && carried.size() <= 4 * qint64(kMaxSavedCharacters)) {
            const QVariantMap web = QJsonDocument::fromJson(carried.readAll()).object().toVariantMap();
            for (auto value = web.begin(); value != web.end(); ++value)
                if (value->typeId() == QMetaType::QString && !saves.contains(value.key()))
                    saves.insert(value.key(), *value);
        }
    }
    return saves;
}

TGameSaves::Replaced TGameSaves::Replace(const QString& fileName, const QVariantMap& saves)
{
    // The old data is set aside first and its copy removed last; the storage
    // writes changes in order, so whatever ends the writing meanwhile, the
    // recovery script finds the copy and puts the old data back. Nothing is
    // written after the deadline, well before the program stops waiting for
    // the answer: a page that starts the script late changes nothing, and
    // one that is late in writing has time to undo it.
    const QString generation = QUuid::createUuid().toString(QUuid::WithoutBraces);
    const qint64 deadline = QDateTime::currentMSecsSinceEpoch() + waitMs_ / 2;
    bool ran = false;
    const QVariant answer = RunInOrigin(fileName, Recovered(QStringLiteral(
        "(function(saves){var old={};for(var i=0;i<localStorage.length;i++){var k=localStorage.key(i);"
        "old[k]=localStorage.getItem(k);}"
        "var late=function(){return Date.now()>%5;};"
        "try{if(late())return false;localStorage.setItem('%4',JSON.stringify(old));}catch(e){return false;}"
        "try{Object.keys(old).forEach(function(k){localStorage.removeItem(k);});"
        "var keys=Object.keys(saves);for(var i=0;i<keys.length;i++){"
        "if((i&1023)===1023&&late())throw new Error('late');localStorage.setItem(keys[i],saves[keys[i]]);}"
        "localStorage.setItem('%1','1');localStorage.setItem('%3','%6');localStorage.removeItem('%4');return true;}"
        "catch(e){(%7)(localStorage);return false;}})(%2)")
        .arg(kCarried, Json(saves), kGeneration, kAside, QString::number(deadline), generation,
             local_games::SavesRecoveryScript())), &ran);
    if (answer.typeId() == QMetaType::Bool)
        return answer.toBool() ? Replaced::Yes : Replaced::No;
    if (!ran)
        return Replaced::No;
    // No answer in time, yet the page may have written: the storage tells,
    // once anything unfinished is undone.
    const QVariant now = RunInOrigin(fileName, Recovered(QStringLiteral("[localStorage.getItem('%1')]").arg(kGeneration)));
    if (now.typeId() != QMetaType::QVariantList)
        return Replaced::Unknown;
    return now.toList().value(0).toString() == generation ? Replaced::Yes : Replaced::No;
}

bool TGameSaves::Clear(const QString& fileName)
{
    return RunInOrigin(fileName, QStringLiteral("(function(){localStorage.clear();"
                                                "localStorage.setItem('%1',String(Date.now())+Math.random());"
                                                "return localStorage.length===1;})()").arg(kGeneration)).toBool();
}
