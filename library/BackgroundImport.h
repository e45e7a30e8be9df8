#pragma once
// Copies the files of an import on a thread of its own, so that the window
// answers all along, with a progress dialog whose "取消" stops the copy.
#include "LocalGameImport.h"

#include <QObject>
#include <QPointer>
#include <atomic>
#include <memory>

class QProgressDialog;
class QThread;
class QTimer;
class QWidget;

class TBackgroundImport : public QObject {
    Q_OBJECT
public:
    // Checks the import and starts its copy; the progress shows over
    // dialogParent until the copy ends.
    TBackgroundImport(std::unique_ptr<TLocalGameImport> import, QWidget* dialogParent, QObject* parent = nullptr);
    // Stops a copy that still runs and waits for it: nothing of an import
    // that did not finish stays.
    ~TBackgroundImport() override;

signals:
    // Once the copy has ended: what the import came to, no lines when the
    // user cancelled it.
    void Finished(const TImportReport& report);

private:
    void ShowProgress();

    std::unique_ptr<TLocalGameImport> import_;
    QPointer<QProgressDialog> progress_;
    QTimer* tick_;
    std::unique_ptr<QThread> copy_;
    std::atomic<bool> cancelled_ = false;
    // The copy's last report, for the dialog.
    std::atomic<int> file_ = 0, files_ = 0;
    std::atomic<qint64> copied_ = 0, size_ = 0;
};
