/*
 * Opens a non-blocking Qt file dialog with its labels in the program's own words and hands the
 * chosen paths to a callback. The dialog deletes itself on close, and the callback runs only when
 * the dialog is accepted with at least one file selected.
 */
#include "FileDialog.h"

#include <QFileDialog>

void AskForFiles(QWidget* parent, const QString& title, const QString& start, const QString& filter,
                 FileDialogUse use, const QString& acceptText, const QObject* context,
                 std::function<void(const QStringList&)> chosen)
{
    auto* dialog = new QFileDialog(parent, title, start, filter);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setFileMode(use == FileDialogUse::OpenFiles ? QFileDialog::ExistingFiles
                        : use == FileDialogUse::OpenFile ? QFileDialog::ExistingFile
                                                         : QFileDialog::AnyFile);
    dialog->setAcceptMode(use == FileDialogUse::Save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    // Qt's own widget dialog is used so that the label texts set below take effect.
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    dialog->setLabelText(QFileDialog::LookIn, QStringLiteral("查找范围："));
    dialog->setLabelText(QFileDialog::FileName, QStringLiteral("文件名："));
    dialog->setLabelText(QFileDialog::FileType, QStringLiteral("文件类型："));
    dialog->setLabelText(QFileDialog::Accept, acceptText);
    dialog->setLabelText(QFileDialog::Reject, QStringLiteral("取消"));
    // With context as receiver the connection goes away with context, so chosen never runs after
    // it is destroyed.
    QObject::connect(dialog, &QFileDialog::finished, context, [dialog, chosen = std::move(chosen)](int result) {
        if (result == QDialog::Accepted && !dialog->selectedFiles().isEmpty())
            chosen(dialog->selectedFiles());
    });
    // open() shows the dialog window-modal and returns at once.
    dialog->open();
}
