// The left view's search with 1,000 and 10,000 games in its lists, on the
// renderer the program chooses: from a key reaching the page (its first
// listener) to the filtered lists laid out, and to the frame after that
// (a task right after the next frame's callbacks, when it has been drawn).
// Prints the medians in milliseconds for each size.
#include "browser/EngineOptions.h"
#include "browser/TEmbeddedWB.h"
#include "library/LibrarySearch.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QKeyEvent>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <functional>
#include <cstdio>
#include <vector>

namespace {

bool WaitFor(const std::function<bool()>& done, int milliseconds = 60000)
{
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > milliseconds)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

// Names as players' lists have them: two words of Chinese game names, a
// number, now and then a Latin word.
QByteArray ListOf(int from, int count)
{
    static const char* const first[] = {"超级", "疯狂", "快乐", "勇者", "僵尸", "水果", "坦克", "赛车", "小鸟", "宝石"};
    static const char* const second[] = {"大战", "冒险", "消消乐", "射击", "跑酷", "餐厅", "方块", "飞车", "防御", "Mario"};
    QByteArray xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<list>";
    for (int i = from; i < from + count; ++i)
        xml += QByteArray("<item><txt>") + first[i % 10] + second[(i / 10) % 10] + QByteArray::number(i / 100)
               + "</txt><url>http://127.0.0.1:9/" + QByteArray::number(i) + "</url></item>";
    return xml + "</list>\n";
}

QVariant Run(TEmbeddedWB& view, const QString& code)
{
    QVariant answer;
    bool answered = false;
    view.page()->runJavaScript(code, [&](const QVariant& value) {
        answer = value;
        answered = true;
    });
    WaitFor([&] { return answered; });
    return answer;
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

// Typed and taken back again: every key is one sample. The medians of key
// to lists laid out, and of key to the frame drawn.
std::pair<double, double> MedianKeystroke(int entries, int rounds)
{
    QTemporaryDir folder;
    QFile::copy(QStringLiteral(DATA_DIR "/left.html"), folder.filePath("left.html"));
    for (const auto& [name, bytes] : {std::pair{"gamefavorites.xml", ListOf(0, entries / 2)},
                                      std::pair{"gamelocal.xml", ListOf(entries / 2, entries - entries / 2)}}) {
        QFile file(folder.filePath(QLatin1String(name)));
        file.open(QIODevice::WriteOnly);
        file.write(bytes);
    }
    TEmbeddedWB view;
    TLibrarySearch search(&view);
    view.resize(220, 700);
    view.show();
    view.Navigate(folder.filePath("left.html"));
    const QString count = QStringLiteral("document.querySelectorAll('#gamefavorites > *, #gamelocal > *').length");
    if (!WaitFor([&] { return Run(view, count).toInt() == entries; })) {
        std::fprintf(stderr, "the lists were not drawn\n");
        return {-1, -1};
    }
    // Listeners of the page's own world: the filter's (in its own world)
    // was added first, so it has run when "input" reaches these.
    Run(view, QStringLiteral("window.__drawn = 0; window.__samples = []; var f = document.getElementById('search'); f.focus();"
                             "var key = 0;"
                             "window.addEventListener('keydown', function () { key = performance.now(); }, true);"
                             "f.addEventListener('input', function () {"
                             "  var n = ++window.__drawn; document.body.offsetHeight; var laidOut = performance.now() - key;"
                             "  requestAnimationFrame(function () { setTimeout(function () {"
                             "    window.__samples.push([laidOut, performance.now() - key]); document.title = 'drawn-' + n;"
                             "  }, 0); });"
                             "});"));
    view.setFocus();
    WaitFor([&] { return QApplication::focusWidget() == view.focusProxy(); }, 5000);

    QString title;
    QObject::connect(&view, &TEmbeddedWB::OnTitleChange, [&](TEmbeddedWB*, const QString& text) { title = text; });
    // "cjd" narrows to 超级大战 (a tenth, then a hundredth of the games).
    const QList<std::pair<int, QString>> keys{{Qt::Key_C, "c"}, {Qt::Key_J, "j"}, {Qt::Key_D, "d"},
                                              {Qt::Key_Backspace, {}}, {Qt::Key_Backspace, {}}, {Qt::Key_Backspace, {}}};
    int typed = 0;
    for (int round = 0; round < rounds; ++round) {
        for (const auto& [key, text] : keys) {
            ++typed;
            QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
            QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
            QCoreApplication::sendEvent(view.focusProxy(), &press);
            QCoreApplication::sendEvent(view.focusProxy(), &release);
            const QString expected = QStringLiteral("drawn-%1").arg(typed);
            if (!WaitFor([&] { return title == expected; }, 10000)) {
                std::fprintf(stderr, "no frame after key %d\n", typed);
                return {-1, -1};
            }
        }
    }
    const QString shown = QStringLiteral("Array.from(document.querySelectorAll('#gamefavorites > *, #gamelocal > *'))"
                                         ".filter(function (e) { return !e.hidden; }).length");
    if (Run(view, shown).toInt() != entries) {
        std::fprintf(stderr, "the lists did not come back whole\n");
        return {-1, -1};
    }
    std::vector<double> laidOut, drawn;
    for (const QVariant& sample : Run(view, QStringLiteral("window.__samples")).toList()) {
        laidOut.push_back(sample.toList().value(0).toDouble());
        drawn.push_back(sample.toList().value(1).toDouble());
    }
    return {Median(laidOut), Median(drawn)};
}

} // namespace

int main(int argc, char* argv[])
{
    engine_options::BeforeApplication();
    QApplication application(argc, argv);
    engine_options::AfterApplication();
    const int rounds = argc > 1 ? std::max(1, atoi(argv[1])) : 5;
    bool measured = true;
    for (int entries : {1000, 10000}) {
        const auto [laidOut, drawn] = MedianKeystroke(entries, rounds);
        std::printf("search%d_laid_out_ms %.3f\nsearch%d_drawn_ms %.3f\n", entries, laidOut, entries, drawn);
        measured = measured && laidOut > 0 && drawn > 0;
    }
    return measured ? 0 : 1;
}
