// Every dialog the window shows speaks Chinese: the file dialogs with their
// buttons, tips, column names and menus, the questions Qt itself asks from
// them, and the program's message boxes.
#include "RunningMainWindow.h"
#include "FileDialogAnswerer.h"
#include "TestSupport.h"
#include "app/F_MainForm.h"
#include "browser/OutsideLinks.h"
#include "library/GameLibrary.h"
#include "library/GameSaves.h"

#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
#include <QFileDialog>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMessageBox>
#include <QPointer>
#include <QRegularExpression>
#include <QTextDocument>
#include <QTimer>

using namespace testing_support;

namespace {

// What a dialog says to the user: its title, its labels, buttons and their
// tips, the names of its columns and places, its menus' entries. Not what
// names the user's files and folders.
QStringList Said(QWidget* dialog)
{
    QStringList said{dialog->windowTitle()};
    const auto add = [&said](const QString& text) {
        if (!text.isEmpty())
            said << text;
    };
    for (auto* widget : dialog->findChildren<QWidget*>()) {
        // A view's columns are named also while the other view is shown.
        if (auto* header = qobject_cast<QHeaderView*>(widget); header && header->model())
            for (int i = 0; i < header->model()->columnCount(); ++i)
                add(header->model()->headerData(i, Qt::Horizontal).toString());
        if (!widget->isVisibleTo(dialog))
            continue;
        add(widget->toolTip());
        add(widget->whatsThis());
        if (auto* label = qobject_cast<QLabel*>(widget)) {
            QTextDocument shown;
            shown.setHtml(label->text());
            add(label->textFormat() == Qt::PlainText ? label->text() : shown.toPlainText());
        } else if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
            add(button->text());
        } else if (auto* edit = qobject_cast<QLineEdit*>(widget)) {
            add(edit->placeholderText());
        } else if (auto* combo = qobject_cast<QComboBox*>(widget); combo && combo->objectName() != "lookInCombo") {
            for (int i = 0; i < combo->count(); ++i)
                add(combo->itemText(i));
        } else if (auto* places = qobject_cast<QListView*>(widget); places && places->objectName() == "sidebar") {
            // Places by their own names; the home folder is named by its path.
            const QString home = QFileInfo(QDir::homePath()).fileName();
            for (int i = 0; i < places->model()->rowCount(); ++i)
                if (const QString place = places->model()->index(i, 0).data().toString(); place != home)
                    add(place);
        }
    }
    for (auto* action : dialog->findChildren<QAction*>())
        add(action->text());
    return said;
}

// The words in Latin letters of what a dialog says, leaving out the given
// names (the program's own, file names and addresses) and file patterns.
QStringList EnglishWords(const QStringList& said, const QStringList& names)
{
    QStringList words;
    static const QRegularExpression patterns(QStringLiteral("\\([^)]*\\*[^)]*\\)"));
    static const QRegularExpression word(QStringLiteral("[A-Za-z]{2,}"));
    for (QString text : said) {
        for (const QString& name : names)
            text.remove(name);
        text.remove(patterns).remove('&');
        for (auto match = word.globalMatch(text); match.hasNext();)
            words << match.next().captured() + " (in \"" + text.simplified() + "\")";
    }
    words.removeDuplicates();
    return words;
}

// A picture of the dialog for a person to look at, when ORVANZEV_SHOTS
// names a folder for them.
void Shot(QWidget* dialog, const QString& name)
{
    if (const QString folder = qEnvironmentVariable("ORVANZEV_SHOTS"); !folder.isEmpty() && QDir().mkpath(folder))
        dialog->grab().save(QDir(folder).filePath(name + ".png"));
}

template <typename Dialog>
Dialog* Shown(const QWidget* besides = nullptr)
{
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* dialog = qobject_cast<Dialog*>(widget); dialog && dialog != besides && dialog->isVisible())
            return dialog;
    return nullptr;
}

class DialogLanguage : public RunningMainWindow {
protected:
    void SetUp() override
    {
        for (const char* list : {"gamefavorites.xml", "gamelocal.xml"})
            QFile::copy(QStringLiteral(DATA_DIR "/") + list, folder_.Path(QStringLiteral("Data/") + list));
        Start();
        ASSERT_TRUE(QFile::copy(QStringLiteral(DEMO_SITE_DIR "/swf/tiny.swf"), outside_.filePath("小游戏.swf")));
        form_->Library->AddLocalGames({outside_.filePath("小游戏.swf")});
        QPointer<QMessageBox> added;
        ASSERT_TRUE(WaitFor([&] { return (added = Shown<QMessageBox>()) != nullptr; }));
        added->accept();
        ASSERT_TRUE(WaitFor([&] { return !added || !added->isVisible(); }));
        form_->Library->Pick(platform::ListKind::Local, "小游戏");
    }
    void GiveTheGameSaves()
    {
        const QStringList games = QDir(folder_.Path("Data/Flash")).entryList({"*.swf"}, QDir::Files);
        ASSERT_EQ(games.size(), 1);
        TGameSaves saves(folder_.Path("Data/Flash"));
        ASSERT_EQ(saves.Replace(games[0], {{"127.0.0.1/tiny.swf/best", "12"}}), TGameSaves::Replaced::Yes);
    }
    // The names a dialog may show as they are.
    QStringList Names() const { return {QApplication::applicationDisplayName(), "Flash"}; }

    QTemporaryDir outside_{QDir::homePath() + "/外面-XXXXXX"};
};

struct FileDialogCase {
    friend void PrintTo(const FileDialogCase& c, std::ostream* out) { *out << c.name; }
    const char* name;
    const char* title;
    void (TGameLibrary::*open)();
    // A name typed in the dialog that makes Qt ask or warn: a file that is
    // there for a save, one that is not for an open.
    bool save;
};

class FileDialogs : public DialogLanguage, public testing::WithParamInterface<FileDialogCase> {};

// The dialog, and then the question or warning Qt shows from it when the
// file typed is there to be replaced, or is not there to be opened.
TEST_P(FileDialogs, SpeakChineseAndSoDoTheirQuestions)
{
    const FileDialogCase& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(GiveTheGameSaves());
    const QString typed = outside_.filePath(c.save ? "旧存档.json" : "没有这个文件.json");
    if (c.save) {
        QFile there(typed);
        ASSERT_TRUE(there.open(QIODevice::WriteOnly));
    }
    (form_->Library->*c.open)();
    QPointer<QFileDialog> dialog;
    ASSERT_TRUE(WaitFor([&] { return (dialog = Shown<QFileDialog>()) != nullptr; }));
    EXPECT_EQ(dialog->windowTitle().toStdString(), c.title);
    const QStringList said = Said(dialog);
    Shot(dialog, c.name);
    EXPECT_GT(said.size(), 10) << said.join('|').toStdString();
    EXPECT_EQ(EnglishWords(said, Names()).join(", ").toStdString(), "") << said.join('|').toStdString();

    // Qt asks from within the dialog's own handling of the key, in a loop of
    // its own: the answer comes from a timer, as a user's would.
    QStringList question;
    QString asked;
    QTimer answer;
    QObject::connect(&answer, &QTimer::timeout, [&] {
        if (auto* box = Shown<QMessageBox>()) {
            answer.stop();
            asked = box->text();
            question = Said(box);
            Shot(box, QString::fromUtf8(c.name) + "-question");
            // No: the file stays as it was and the dialog goes on.
            box->button(box->buttons().size() > 1 ? QMessageBox::No : QMessageBox::Ok)->click();
        }
    });
    answer.start(20);
    QTimer::singleShot(0, dialog, [dialog, typed] { FileDialogAnswerer::Type(dialog, typed); });
    ASSERT_TRUE(WaitFor([&] { return !answer.isActive() && !Shown<QMessageBox>(); }));
    EXPECT_TRUE(asked.contains(QFileInfo(typed).fileName())) << asked.toStdString();
    EXPECT_EQ(EnglishWords(question, Names() << typed << QFileInfo(typed).fileName()).join(", ").toStdString(), "")
        << question.join('|').toStdString();
    EXPECT_TRUE(dialog->isVisible());
    dialog->reject();
    EXPECT_EQ(QFileInfo(typed).size(), 0);
}

INSTANTIATE_TEST_SUITE_P(Library, FileDialogs,
                         testing::Values(FileDialogCase{"add", "添加本地游戏", &TGameLibrary::ChooseLocalGames, false},
                                         FileDialogCase{"export", "导出存档", &TGameLibrary::ExportPickedSaves, true},
                                         FileDialogCase{"import", "导入存档", &TGameLibrary::ImportPickedSaves, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// The program's own message boxes: a message, the question before saves are
// replaced, the question before another program opens a page's address.
TEST_F(DialogLanguage, MessageBoxesSpeakChinese)
{
    const QString address = QStringLiteral("tencent://message/?uin=1");
    const QString saves = outside_.filePath("存档.json");
    {
        QFile file(saves);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(R"({"format":"orvanzev-saves","version":1,"saves":{"127.0.0.1/tiny.swf/best":"12"}})");
    }
    FileDialogAnswerer files;
    const struct {
        const char* what;
        std::function<void()> show;
        const char* text;
    } boxes[] = {
        {"no saves yet", [&] { form_->Library->ExportPickedSaves(); }, "这个游戏还没有存档。"},
        {"replace the saves",
         [&] {
             files.When([&](QFileDialog* dialog) { FileDialogAnswerer::Type(dialog, saves); });
             form_->Library->ImportPickedSaves();
         },
         "导入的存档将替换“小游戏”现有的存档，是否继续？"},
        {"open elsewhere", [&] { outside_links::AskToOpen(Home()->WebBrowser, QUrl(address)); }, "要打开吗？"},
    };
    for (const auto& b : boxes) {
        SCOPED_TRACE(b.what);
        b.show();
        QPointer<QMessageBox> box;
        ASSERT_TRUE(WaitFor([&] { return (box = Shown<QMessageBox>()) != nullptr; }));
        EXPECT_TRUE(box->text().contains(QString::fromUtf8(b.text))) << box->text().toStdString();
        const QStringList said = Said(box);
        Shot(box, b.what);
        EXPECT_EQ(EnglishWords(said, Names() << address).join(", ").toStdString(), "") << said.join('|').toStdString();
        box->reject();
        ASSERT_TRUE(WaitFor([&] { return !box || !box->isVisible(); }));
    }
}

} // namespace
