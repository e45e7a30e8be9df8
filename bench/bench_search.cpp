// The left view's search with 1,000 and 10,000 games in its lists: the time
// from a key pressed in the search field to the page having drawn the
// filtered lists (the frame after the filter, reported back to the
// program). Prints the median in milliseconds for each size.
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

// Typed and taken back again: every key is one sample.
double MedianKeystroke(int entries, int rounds)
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
        return -1;
    }
    Run(view, QStringLiteral("window.__drawn = 0; var f = document.getElementById('search'); f.focus();"
                             "f.addEventListener('input', function () { var n = ++window.__drawn;"
                             "  requestAnimationFrame(function () { setTimeout(function () { document.title = 'drawn-' + n; }, 0); });"
                             "});"));
    view.setFocus();
    WaitFor([&] { return QApplication::focusWidget() == view.focusProxy(); }, 5000);

    QString title;
    QObject::connect(&view, &TEmbeddedWB::OnTitleChange, [&](TEmbeddedWB*, const QString& text) { title = text; });
    // "cjd" narrows to 超级大战 (a tenth, then a hundredth of the games).
    const QList<std::pair<int, QString>> keys{{Qt::Key_C, "c"}, {Qt::Key_J, "j"}, {Qt::Key_D, "d"},
                                              {Qt::Key_Backspace, {}}, {Qt::Key_Backspace, {}}, {Qt::Key_Backspace, {}}};
    std::vector<double> samples;
    int typed = 0;
    for (int round = 0; round < rounds; ++round) {
        for (const auto& [key, text] : keys) {
            ++typed;
            QElapsedTimer clock;
            clock.start();
            QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
            QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
            QCoreApplication::sendEvent(view.focusProxy(), &press);
            QCoreApplication::sendEvent(view.focusProxy(), &release);
            const QString expected = QStringLiteral("drawn-%1").arg(typed);
            if (!WaitFor([&] { return title == expected; }, 10000)) {
                std::fprintf(stderr, "no frame after key %d\n", typed);
                return -1;
            }
            samples.push_back(clock.nsecsElapsed() / 1e6);
        }
    }
    const QString shown = QStringLiteral("Array.from(document.querySelectorAll('#gamefavorites > *, #gamelocal > *'))"
                                         ".filter(function (e) { return !e.hidden; }).length");
    if (Run(view, shown).toInt() != entries) {
        std::fprintf(stderr, "the lists did not come back whole\n");
        return -1;
    }
    return Median(samples);
}

} // namespace

int main(int argc, char* argv[])
{
    QApplication application(argc, argv);
    const int rounds = argc > 1 ? std::max(1, atoi(argv[1])) : 5;
    bool measured = true;
    for (int entries : {1000, 10000}) {
        const double median = MedianKeystroke(entries, rounds);
        std::printf("search%d_ms %.3f\n", entries, median);
        measured = measured && median > 0;
    }
    return measured ? 0 : 1;
}
