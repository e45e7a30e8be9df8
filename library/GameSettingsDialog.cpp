/*
 * Builds the dialog that edits one game's settings: its key remapping and its player settings
 * (quality, scale and mute). The dialog is filled from a Game value and read back into one by
 * Result. Each key row holds two combo boxes whose item data are key codes. Map, RowOf and Result
 * work only through that data, never through the visible text. The add and preset buttons all go
 * through Map, which finds a row by its column-0 code, so they change an existing row instead of
 * adding a second one for the same key.
 */
#include "GameSettingsDialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

using namespace game_settings;

namespace {

// Used in both directions: the WASD button maps each first code to its second, and the arrows
// button binds them swapped, so ArrowUp maps to KeyW.
const QList<std::pair<QString, QString>> kWasdToArrows{{QStringLiteral("KeyW"), QStringLiteral("ArrowUp")},
                                                       {QStringLiteral("KeyA"), QStringLiteral("ArrowLeft")},
                                                       {QStringLiteral("KeyS"), QStringLiteral("ArrowDown")},
                                                       {QStringLiteral("KeyD"), QStringLiteral("ArrowRight")}};

// A list of keys; the codes are the items' data.
QComboBox* KeyChoice(bool canSwitchOff)
{
    // With canSwitchOff, the first item has empty data, which stands for a switched-off key.
    // Result stores that as an empty target.
    auto* choice = new QComboBox;
    if (canSwitchOff)
        choice->addItem(QStringLiteral("（关闭）"), QString());
    for (const KeyName& key : Keys())
        choice->addItem(key.name, key.code);
    choice->setMaxVisibleItems(16);
    return choice;
}

// Yields null for a cell without a combo box. Callers dereference it unchecked, relying on Map
// giving every cell of every row a combo box.
QComboBox* CellChoice(const QTableWidget* table, int row, int column)
{
    return qobject_cast<QComboBox*>(table->cellWidget(row, column));
}

} // namespace

TGameSettingsDialog::TGameSettingsDialog(const QString& gameName, const Game& current, QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("键位设置"));
    auto* layout = new QVBoxLayout(this);
    auto* title = new QLabel;
    title->setTextFormat(Qt::PlainText);
    // Plain text, so markup in a game's name shows literally; the name is cut to 200 characters.
    title->setText(QStringLiteral("游戏：") + gameName.left(200));
    layout->addWidget(title);

    layout->addWidget(new QLabel(QStringLiteral("按键 → 游戏里的按键")));
    // Starts with no rows; rows come only from Map, and the existing mappings are loaded at the
    // end of the constructor.
    keys_ = new QTableWidget(0, 2);
    keys_->setObjectName(QStringLiteral("keys"));
    keys_->setHorizontalHeaderLabels({QStringLiteral("按键"), QStringLiteral("游戏里的按键")});
    keys_->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    keys_->verticalHeader()->hide();
    keys_->setSelectionBehavior(QAbstractItemView::SelectRows);
    keys_->setMinimumHeight(180);
    layout->addWidget(keys_);

    auto* rowButtons = new QHBoxLayout;
    auto* add = new QPushButton(QStringLiteral("添加"));
    auto* remove = new QPushButton(QStringLiteral("删除"));
    auto* wasd = new QPushButton(QStringLiteral("WASD → 方向键"));
    auto* arrows = new QPushButton(QStringLiteral("方向键 → WASD"));
    for (QPushButton* button : {add, remove, wasd, arrows}) {
        // Buttons in a QDialog are auto-default, so without this, Enter could press one of them
        // instead of OK.
        button->setAutoDefault(false);
        rowButtons->addWidget(button);
    }
    layout->addLayout(rowButtons);
    // Takes the first key, in Keys() order, that has no row, and maps it to itself, which Result
    // ignores until a target is chosen. When every key already has a row, nothing happens.
    connect(add, &QPushButton::clicked, this, [this] {
        // The first key not mapped yet, mapped to itself until chosen.
        for (const KeyName& key : Keys())
            if (RowOf(key.code) < 0) {
                Map(key.code, key.code);
                keys_->selectRow(RowOf(key.code));
                return;
            }
    });
    // currentRow() is -1 when no row is current, so nothing is removed.
    connect(remove, &QPushButton::clicked, this, [this] {
        const int row = keys_->currentRow();
        if (row >= 0)
            keys_->removeRow(row);
    });
    // Rows that already exist for KeyW, KeyA, KeyS or KeyD get the arrow targets; missing rows are
    // added.
    connect(wasd, &QPushButton::clicked, this, [this] {
        for (const auto& [from, to] : kWasdToArrows)
            Map(from, to);
    });
    connect(arrows, &QPushButton::clicked, this, [this] {
        for (const auto& [to, from] : kWasdToArrows)
            Map(from, to);
    });

    auto* player = new QFormLayout;
    quality_ = new QComboBox;
    quality_->setObjectName(QStringLiteral("quality"));
    quality_->addItem(QStringLiteral("低"), int(Quality::Low));
    quality_->addItem(QStringLiteral("中"), int(Quality::Medium));
    quality_->addItem(QStringLiteral("高"), int(Quality::High));
    // Selects the item whose data equals the game's current quality.
    quality_->setCurrentIndex(quality_->findData(int(current.quality)));
    scale_ = new QComboBox;
    scale_->setObjectName(QStringLiteral("scale"));
    scale_->addItem(QStringLiteral("适应窗口"), int(Scale::Fit));
    scale_->addItem(QStringLiteral("原始大小"), int(Scale::Original));
    scale_->addItem(QStringLiteral("拉伸"), int(Scale::Stretch));
    scale_->setCurrentIndex(scale_->findData(int(current.scale)));
    muted_ = new QCheckBox(QStringLiteral("静音此游戏"));
    muted_->setObjectName(QStringLiteral("muted"));
    muted_->setChecked(current.muted);
    player->addRow(QStringLiteral("画质："), quality_);
    player->addRow(QStringLiteral("缩放："), scale_);
    player->addRow(QString(), muted_);
    layout->addLayout(player);
    auto* note = new QLabel(QStringLiteral("按键和静音马上生效；画质和缩放在游戏下次开始时生效。"));
    note->setWordWrap(true);
    layout->addWidget(note);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("确定"));
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("取消"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);

    // Runs after the table exists. Pairs that Map rejects are dropped silently.
    for (auto it = current.keys.begin(); it != current.keys.end(); ++it)
        Map(it.key(), it.value());
    resize(460, 520);
}

// Linear scan of column 0 that returns the first row showing `from`, or -1 when there is none.
int TGameSettingsDialog::RowOf(const QString& from) const
{
    for (int row = 0; row < keys_->rowCount(); ++row)
        if (CellChoice(keys_, row, 0)->currentData().toString() == from)
            return row;
    return -1;
}

void TGameSettingsDialog::Map(const QString& from, const QString& to)
{
    // Accepts an empty `to` as "off". For example, Map("KeyW", "") adds or updates a row whose
    // target shows the off item.
    if (!IsKey(from) || !(to.isEmpty() || IsKey(to)))
        return;
    int row = RowOf(from);
    if (row < 0) {
        row = keys_->rowCount();
        keys_->insertRow(row);
        // Only the target column gets the off item; a row always has a source key.
        keys_->setCellWidget(row, 0, KeyChoice(false));
        keys_->setCellWidget(row, 1, KeyChoice(true));
    }
    QComboBox* source = CellChoice(keys_, row, 0);
    source->setCurrentIndex(source->findData(from));
    QComboBox* target = CellChoice(keys_, row, 1);
    target->setCurrentIndex(target->findData(to));
}

// Does nothing when `from` has no row.
void TGameSettingsDialog::Unmap(const QString& from)
{
    if (const int row = RowOf(from); row >= 0)
        keys_->removeRow(row);
}

// Builds a new Game from the widgets on every call.
Game TGameSettingsDialog::Result() const
{
    Game game;
    for (int row = 0; row < keys_->rowCount(); ++row) {
        const QString from = CellChoice(keys_, row, 0)->currentData().toString();
        const QString to = CellChoice(keys_, row, 1)->currentData().toString();
        // A key mapped to itself is no mapping.
        if (from != to)
            game.keys.insert(from, to);
    }
    game.quality = Quality(quality_->currentData().toInt());
    game.scale = Scale(scale_->currentData().toInt());
    game.muted = muted_->isChecked();
    return game;
}
