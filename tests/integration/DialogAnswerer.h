#pragma once
// Answers the program's modal dialogs as a user would: reads and confirms
// each message box (a question with its yes), and cancels a progress
// dialog when told to: at once, or once its text says cancelAt.
#include "TestSupport.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <QProgressDialog>
#include <QStringList>
#include <QLabel>
#include <QTest>
#include <QTextDocument>
#include <QTimer>

namespace testing_support {

class DialogAnswerer {
public:
    explicit DialogAnswerer(bool cancelProgress = false, QString cancelAt = {})
        : cancelProgress_(cancelProgress), cancelAt_(std::move(cancelAt))
    {
        QObject::connect(&timer_, &QTimer::timeout, [this] { Look(); });
        timer_.start(20);
    }
    QStringList messages;
    // The messages once `count` of them are answered and no dialog is left
    // open: the program's dialogs do not block, so what an act says comes
    // after the act returns.
    QStringList Answered(qsizetype count = 1, int milliseconds = 10000)
    {
        WaitFor([&] { return messages.size() >= count && !QApplication::activeModalWidget(); }, milliseconds);
        return messages;
    }
    bool progressSeen = false;
    QStringList progressTexts; // each text the progress dialog showed, once

private:
    // The message as the box shows it: a text its label takes for markup
    // shows only what the markup renders.
    static QString Shown(QMessageBox* box)
    {
        const auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
        if (!label)
            return box->text();
        const Qt::TextFormat format = label->textFormat();
        if (format == Qt::RichText || (format == Qt::AutoText && Qt::mightBeRichText(label->text()))) {
            QTextDocument rendered;
            rendered.setHtml(label->text());
            return rendered.toPlainText();
        }
        return label->text();
    }

    void Look()
    {
        QWidget* modal = QApplication::activeModalWidget();
        if (auto* box = qobject_cast<QMessageBox*>(modal)) {
            if (box->isVisible() && box != answered_) {
                answered_ = box;
                messages << Shown(box);
                QAbstractButton* yes = box->button(QMessageBox::Ok) ? box->button(QMessageBox::Ok) : box->button(QMessageBox::Yes);
                if (yes)
                    QTest::mouseClick(yes, Qt::LeftButton);
            }
        }
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (auto* progress = qobject_cast<QProgressDialog*>(widget); progress && progress->isVisible()) {
                progressSeen = true;
                progressTexts.removeAll(progress->labelText());
                progressTexts << progress->labelText();
                if (cancelProgress_ && progress->labelText().contains(cancelAt_))
                    for (auto* button : progress->findChildren<QAbstractButton*>())
                        if (button->text() == QStringLiteral("取消"))
                            QTest::mouseClick(button, Qt::LeftButton);
            }
        }
    }
    bool cancelProgress_;
    QString cancelAt_;
    QTimer timer_;
    QPointer<QMessageBox> answered_;
};

} // namespace testing_support
