#pragma once

#include <QLabel>

#include <optional>

// A label that never takes a click (it goes to what lies behind). The .ui key "shadow" or
// "raised" draws its text raised.
class QYLabel : public QLabel
{
    Q_OBJECT
public:
    explicit QYLabel(QWidget* parent = nullptr);
    explicit QYLabel(const QString& text, QWidget* parent = nullptr);

    // Nothing shows the empty text.
    void setStringValue(const std::optional<QString>& text);
    bool setValueForUndefinedKey(const QString& key, const QVariant& value);
    bool isRaised() const { return m_raised; }

protected:
    bool event(QEvent* event) override;

private:
    void applyRaised();
    bool m_raised = false;
};
