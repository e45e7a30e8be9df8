/*
 * Implements the document object of a browser control. Reads and writes on the page run as scripts
 * in the page's main world, and each answer reaches its asker only while the document is still
 * open. The HTMLDocumentEvents connection point keeps advised sinks by cookie, and each advise or
 * unadvise tells the page-side script again, in the application world, which event ids are wanted.
 * FireEvent then passes a reported event to a snapshot of the sinks, with CurrentEvent pointing at
 * that event for the length of the call. Script helpers pass names and texts as JSON literals, so
 * they arrive in the page as data rather than as code.
 */
#include "THTMLDocument.h"

#include "MSHTMLEvents.h"
#include "platform/ErrorReport.h"

#include <QJsonArray>
#include <QSet>
#include <QJsonDocument>
#include <QWebEnginePage>
#include <QWebEngineScript>

// The HTMLDocumentEvents connection point: advised sinks by cookie.
class THTMLDocument::EventsConnectionPoint : public IConnectionPoint {
public:
    // Answers IUnknown and IConnectionPoint with the same pointer; any other id clears the out
    // pointer.
    HRESULT QueryInterface(REFIID iid, void** object) override
    {
        if (!object)
            return E_POINTER;
        if (iid == IID_IUnknown || iid == IID_IConnectionPoint) {
            *object = static_cast<IConnectionPoint*>(this);
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    // Reference counts are fixed numbers because the point lives exactly as long as its document,
    // which owns it through events_.
    ULONG AddRef() override { return 2; }
    ULONG Release() override { return 1; }

    // Only sinks that answer DIID_HTMLDocumentEvents are kept. Attach takes over the reference
    // QueryInterface added, so none is added again. Cookies count up from 1 within a point's life.
    HRESULT Advise(IUnknown* sink, DWORD* cookie) override
    {
        if (!sink || !cookie)
            return E_POINTER;
        IDispatch* dispatch = nullptr;
        if (FAILED(sink->QueryInterface(DIID_HTMLDocumentEvents, reinterpret_cast<void**>(&dispatch))) || !dispatch)
            return CONNECT_E_CANNOTCONNECT;
        *cookie = ++lastCookie_;
        sinks_.emplace_back(*cookie, ComPtr<IDispatch>::Attach(dispatch));
        changed_();
        return S_OK;
    }

    // Removes the one entry with that cookie; an unknown or already removed cookie gives
    // CONNECT_E_NOCONNECTION and does not call changed_.
    HRESULT Unadvise(DWORD cookie) override
    {
        for (auto it = sinks_.begin(); it != sinks_.end(); ++it) {
            if (it->first == cookie) {
                sinks_.erase(it);
                changed_();
                return S_OK;
            }
        }
        return CONNECT_E_NOCONNECTION;
    }

    // Kept in advise order, which is the order FireEvent calls the sinks in.
    std::vector<std::pair<DWORD, ComPtr<IDispatch>>> sinks_;
    // Set by the document's constructor to TellWantedEvents, so the page's wanted events follow
    // every advise and unadvise.
    std::function<void()> changed_;

private:
    DWORD lastCookie_ = 0;
};

THTMLDocument::THTMLDocument(QWebEnginePage* page, QObject* parent)
    : QObject(parent), page_(page), events_(std::make_unique<EventsConnectionPoint>())
{
    // Capturing this is sound here because events_ is owned by the document and cannot outlive it.
    events_->changed_ = [this] { TellWantedEvents(); };
}

THTMLDocument::~THTMLDocument() = default;

HRESULT THTMLDocument::QueryInterface(REFIID iid, void** object)
{
    if (!object)
        return E_POINTER;
    if (iid == IID_IUnknown || iid == IID_IConnectionPointContainer) {
        *object = static_cast<IConnectionPointContainer*>(this);
        return S_OK;
    }
    // IHTMLDocument2 is answered only while loaded_ is set, and callers use a successful query as
    // the sign that a document has loaded.
    if (iid == IID_IHTMLDocument2 && loaded_) {
        *object = static_cast<IConnectionPointContainer*>(this);
        return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
}

HRESULT THTMLDocument::FindConnectionPoint(REFIID iid, IConnectionPoint** point)
{
    if (!point)
        return E_POINTER;
    // DIID_HTMLDocumentEvents is the only connection point; every other id gets
    // CONNECT_E_NOCONNECTION.
    if (iid != DIID_HTMLDocumentEvents) {
        *point = nullptr;
        return CONNECT_E_NOCONNECTION;
    }
    *point = events_.get();
    return S_OK;
}

int THTMLDocument::AdvisedSinks() const { return static_cast<int>(events_->sinks_.size()); }

bool THTMLDocument::FireEvent(DISPID id, const Event& event)
{
    // A handler may unadvise sinks or start another event meanwhile.
    const auto sinks = events_->sinks_;
    // Saving the outer event lets a nested FireEvent show its own event through CurrentEvent and
    // restore the outer one once it returns.
    const Event* outer = currentEvent_;
    currentEvent_ = &event;
    bool allowed = true;
    for (const auto& [cookie, sink] : sinks) {
        DISPPARAMS none;
        VARIANT result;
        EXCEPINFO failure;
        const HRESULT hr = sink->Invoke(id, GUID_NULL, 0, DISPATCH_METHOD, &none, &result, &failure, nullptr);
        // A failing sink is reported through EventFailed and leaves allowed as it was. A single
        // VARIANT_FALSE makes the answer false, yet the sinks after it still run.
        if (FAILED(hr))
            emit EventFailed(QString::fromStdU16String(failure.bstrDescription));
        else if (result.vt == VT_BOOL && result.boolVal == VARIANT_FALSE)
            allowed = false;
    }
    currentEvent_ = outer;
    return allowed;
}

void THTMLDocument::TellWantedEvents()
{
    // Does nothing after Close or without a page.
    if (!*open_ || !page_)
        return;
    // The union of ids over all sinks: a known sink adds its HandledEvents, and any other sink
    // adds every id in Events(). With no sinks the array is [], so the script reports nothing.
    QSet<DISPID> wanted;
    for (const auto& [cookie, sink] : events_->sinks_) {
        // A sink of another kind may handle any event.
        if (const auto* known = dynamic_cast<const TMSHTMLHTMLDocumentEvents*>(sink.get()))
            for (const DISPID id : known->HandledEvents())
                wanted.insert(id);
        else
            for (const auto& event : TMSHTMLHTMLDocumentEvents::Events())
                wanted.insert(event.id);
    }
    QJsonArray ids;
    for (const DISPID id : wanted)
        ids.append(id);
    // Runs in the application world, where the program's page-side script lives; the && makes the
    // call do nothing on a page that lacks the function.
    page_->runJavaScript(QStringLiteral("window.__orvanzevDocumentEventsWant&&window.__orvanzevDocumentEventsWant(%1)")
                             .arg(QString::fromUtf8(QJsonDocument(ids).toJson(QJsonDocument::Compact))),
                         QWebEngineScript::ApplicationWorld);
}

void THTMLDocument::execScript(const QString& code, Answer answer)
{
    // After Close nothing is run at all.
    if (!*open_)
        return;
    if (!answer) {
        page_->runJavaScript(code, QWebEngineScript::MainWorld);
        return;
    }
    // The callback captures the shared open flag rather than this, so it stays valid after the
    // document is gone. The answer runs only while the flag is still true, and it runs inside
    // platform::Guarded.
    page_->runJavaScript(code, QWebEngineScript::MainWorld, [open = open_, answer](const QVariant& value) {
        if (*open)
            platform::Guarded([&] { answer(value); });
    });
}

void THTMLDocument::title(std::function<void(const QString&)> answer)
{
    execScript(QStringLiteral("String(document.title)"),
               [answer](const QVariant& value) { answer(value.toString()); });
}

namespace {

// A script literal for any list of values.
QString Literal(const QVariantList& values)
{
    // A compact JSON array, e.g. {"show", "a"} becomes ["show","a"].
    return QString::fromUtf8(QJsonDocument::fromVariant(values).toJson(QJsonDocument::Compact));
}

std::function<void(const QVariant&)> AsBool(std::function<void(bool)> answer)
{
    // An empty answer stays empty, so execScript takes its path that has no callback.
    if (!answer)
        return {};
    return [answer](const QVariant& value) { answer(value.toBool()); };
}

} // namespace

void THTMLDocument::HtmlTitle(std::function<void(const std::optional<QString>&)> answer)
{
    // Wrapping the title in an array separates an empty title ([""], answered as "") from a
    // non-HTML document (null, an empty list, answered as nullopt).
    execScript(QStringLiteral("document instanceof HTMLDocument ? [String(document.title)] : null"),
               [answer](const QVariant& value) {
                   const QVariantList list = value.toList();
                   answer(list.isEmpty() ? std::nullopt : std::optional<QString>(list.first().toString()));
               });
}

void THTMLDocument::domain(std::function<void(const QString&)> answer)
{
    execScript(QStringLiteral("String(document.domain)"), [answer](const QVariant& value) { answer(value.toString()); });
}

void THTMLDocument::CallFunction(const QString& name, const QStringList& arguments, std::function<void(bool)> answer)
{
    // The name goes first and the arguments follow, e.g. CallFunction("show", {"a"}) sends
    // ["show","a"]. The script then calls window.show("a") and answers true; the function's own
    // return value is dropped.
    QVariantList values{name};
    for (const QString& argument : arguments)
        values << argument;
    execScript(QStringLiteral("(function(a){try{var f=window[a[0]];if(typeof f!=='function')return false;"
                              "f.apply(window,a.slice(1));return true;}catch(e){return false;}})(%1)")
                   .arg(Literal(values)),
               AsBool(answer));
}

void THTMLDocument::SetElementDisplay(const QString& id, const QString& display, std::function<void(bool)> answer)
{
    // An empty missing id means the element was found and written.
    SetElementDisplays({{id, display}}, [answer](const QString& missing) {
        if (answer)
            answer(missing.isEmpty());
    });
}

void THTMLDocument::SetElementDisplays(const QList<QPair<QString, QString>>& displays,
                                       std::function<void(const QString& missing)> answer)
{
    QVariantList writes;
    // Each pair becomes [id, display]. CSS.escape keeps quotes or backslashes in an id from
    // breaking the selector. Writes made before the first missing element stay in place, and an
    // empty list answers "".
    for (const auto& [id, display] : displays)
        writes << QVariant(QVariantList{id, display});
    // The first element, in document order, whose id or name is the text.
    execScript(QStringLiteral("(function(writes){for(var i=0;i<writes.length;i++){var q=CSS.escape(writes[i][0]);"
                              "var e=document.querySelector('[id=\"'+q+'\"],[name=\"'+q+'\"]');"
                              "if(!e)return writes[i][0];e.style.display=writes[i][1];}return '';})(%1)")
                   .arg(Literal(writes)),
               [answer](const QVariant& value) {
                   if (answer)
                       answer(value.toString());
               });
}

void THTMLDocument::elementFromPoint(int x, int y, std::function<void(const ElementInfo&)> answer)
{
    execScript(QStringLiteral("(function(){var e=document.elementFromPoint(%1,%2);if(!e)return null;"
                              "return {id:e.id,className:String(e.className),innerText:e.innerText};})()")
                   .arg(x)
                   .arg(y),
               [answer](const QVariant& value) {
                   // A null result gives an empty map, so found is false and every field is empty.
                   // String() turns className into text even when the element's className is not a
                   // plain string.
                   ElementInfo info;
                   const QVariantMap map = value.toMap();
                   info.found = !map.isEmpty();
                   info.id = map.value(QStringLiteral("id")).toString();
                   info.className = map.value(QStringLiteral("className")).toString();
                   info.innerText = map.value(QStringLiteral("innerText")).toString();
                   answer(info);
               });
}

void THTMLDocument::ScriptVariable(const QString& name, std::function<void(std::optional<QString>)> answer)
{
    // The name goes in as a one-element array and the script takes [0], so any text becomes a
    // quoted string. The in test tells a missing variable (nullopt) from one that is null or
    // undefined (""); a getter that throws also gives nullopt.
    const QString quoted = Literal({name});
    const QString code = QStringLiteral("(function(k){try{if(!(k in window))return null;var v=window[k];"
                                        "return [v==null?'':String(v)];}catch(e){return null;}})(%1[0])")
                             .arg(quoted);
    execScript(code, [answer](const QVariant& value) {
        const QVariantList list = value.toList();
        answer(list.isEmpty() ? std::nullopt : std::optional<QString>(list.first().toString()));
    });
}
