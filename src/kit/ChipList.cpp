#include "kit/ChipList.h"

#include "kit/Chips.h"
#include "kit/FlowLayout.h"

#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>

ChipList::ChipList(const QString& placeholder, const QString& addText, const QString& removeText, QWidget* parent)
    : QWidget(parent), m_removeText(removeText), m_flow(new FlowLayout(this))
{
    m_flow->setRowsLeading(true);
    m_entryBox = Chips::makeChip(this);
    m_entryBox->layout()->setContentsMargins(10, 1, 6, 1);
    m_entry = new QLineEdit(m_entryBox);
    m_entry->setFrame(false);
    m_entry->setPlaceholderText(placeholder);
    m_entry->setAccessibleName(placeholder);
    m_entry->setMaximumWidth(150);
    Chips::makeBare(m_entry);
    m_entry->installEventFilter(this);
    m_entryBox->layout()->addWidget(m_entry);
    QToolButton* add = Chips::addButton(addText, m_entryBox);
    m_entryBox->layout()->addWidget(add);
    connect(add, &QToolButton::clicked, this, [this] { emit addRequested(m_entry->text()); });
    setChips({});
}

void ChipList::setChips(const QList<Chip>& chips)
{
    while (QLayoutItem* item = m_flow->takeAt(0))
        delete item;
    for (QWidget* chip : std::as_const(m_chips)) {
        chip->hide();
        chip->deleteLater();
    }
    m_chips.clear();
    for (const Chip& entry : chips) {
        QWidget* chip = Chips::makeChip(this);
        auto* label = new QLabel(chip);
        label->setTextFormat(Qt::PlainText);
        label->setText(entry.text);
        chip->layout()->addWidget(label);
        QToolButton* remove = Chips::removeButton(m_removeText, chip);
        chip->layout()->addWidget(remove);
        connect(remove, &QToolButton::clicked, this, [this, key = entry.key] { emit removeRequested(key); });
        m_flow->addWidget(chip);
        chip->show();
        m_chips.append(chip);
    }
    m_flow->addWidget(m_entryBox);
    updateGeometry();
}

QStringList ChipList::chipTexts() const
{
    QStringList texts;
    for (const QWidget* chip : m_chips)
        if (const auto* label = chip->findChild<QLabel*>())
            texts << label->text();
    return texts;
}

bool ChipList::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_entry && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            emit addRequested(m_entry->text());
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}
