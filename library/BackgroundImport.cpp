/*
 * Runs a local game import's copy on a worker thread while a window-modal progress dialog,
 * refreshed every 100 ms by a timer, reports it on this object's thread. The copy callback stores
 * file number, file count and byte counts in atomics that ShowProgress reads, and returns false
 * once cancelled_ is set, either by the dialog's cancel button or by the destructor. Check runs
 * before the thread starts and Finish after it ends, and Finished carries Finish's report.
 */
#include "BackgroundImport.h"

#include <QApplication>
#include <QProgressDialog>
#include <QThread>
#include <QTimer>
#include <algorithm>

TBackgroundImport::TBackgroundImport(std::unique_ptr<TLocalGameImport> import, QWidget* dialogParent,
                                     QObject* parent)
    : QObject(parent), import_(std::move(import)),
      progress_(new QProgressDialog(QStringLiteral("正在添加游戏…"), QStringLiteral("取消"), 0, 0, dialogParent)),
      tick_(new QTimer(this))
{
    progress_->setWindowTitle(QApplication::applicationDisplayName());
    progress_->setWindowModality(Qt::WindowModal);
    progress_->setMinimumDuration(0);
    // With auto close and reset off, reaching the maximum (the last file's full share) leaves the
    // dialog up until the finished handler hides it.
    progress_->setAutoClose(false);
    progress_->setAutoReset(false);
    progress_->show();
    connect(progress_.data(), &QProgressDialog::canceled, this, [this] { cancelled_ = true; });
    connect(tick_, &QTimer::timeout, this, &TBackgroundImport::ShowProgress);
    tick_->start(100);

    import_->Check();
    // This lambda runs on the copy thread, so it touches only the atomics.
    copy_.reset(QThread::create([this] {
        import_->Copy([this](int file, int files, qint64 copied, qint64 size) {
            file_ = file, files_ = files, copied_ = copied, size_ = size;
            return !cancelled_;
        });
    }));
    // finished is emitted from the copy thread; with this as context the handler runs queued on
    // this object's thread, so Finish and the dialog calls stay there.
    connect(copy_.get(), &QThread::finished, this, [this] {
        tick_->stop();
        // This may come while the dialog takes in its value.
        if (progress_) {
            progress_->hide();
            progress_->deleteLater();
        }
        emit Finished(import_->Finish());
    });
    copy_->start();
}

TBackgroundImport::~TBackgroundImport()
{
    // Set before wait so that a running copy gets false from its callback and the wait can end;
    // the dialog is deleted here because its parent is dialogParent, not this.
    cancelled_ = true;
    copy_->wait();
    delete progress_.data();
}

void TBackgroundImport::ShowProgress()
{
    // Each atomic is read once, so the label and the bar use the same numbers; file 0 means no
    // report has come yet.
    const int file = file_, files = files_;
    const qint64 copied = copied_, size = size_;
    if (!progress_ || file == 0 || progress_->wasCanceled())
        return;
    if (files == 1)
        progress_->setLabelText(QStringLiteral("正在添加游戏… %1 / %2 KB").arg(copied / 1024).arg(size / 1024));
    else
        progress_->setLabelText(QStringLiteral("正在添加游戏：第 %1 / %2 个文件，%3 / %4 KB")
                                    .arg(file).arg(files).arg(copied / 1024).arg(size / 1024));
    // The bar runs over the files, each file's share by its bytes. A modal
    // dialog handles events as it takes its value: nothing comes after.
    progress_->setMaximum(1000 * files);
    // Example: file 2 of 3 with 512 of 2048 bytes gives maximum 3000 and value 1000 + 250 = 1250;
    // a size of 0 gives the file no share.
    progress_->setValue(1000 * (file - 1) + (size > 0 ? int(1000 * std::min(copied, size) / size) : 0));
}
