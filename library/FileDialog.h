#pragma once
// The program's file dialog, in the program's language whatever Qt's own is.
// It does not block: the window can be hidden and shown again while it is
// open, and the answer comes later.
#include <QString>
#include <QStringList>
#include <functional>

class QObject;
class QWidget;

enum class FileDialogUse { OpenFiles, OpenFile, Save };

// Shows the dialog over parent and hands the files the user chose to
// chosen, unless they cancelled or context went first. start is the folder
// to show, or for saving the suggested file.
void AskForFiles(QWidget* parent, const QString& title, const QString& start, const QString& filter,
                 FileDialogUse use, const QString& acceptText, const QObject* context,
                 std::function<void(const QStringList&)> chosen);
