#include "kit/QYView.h"

#include "kit/IBKeys.h"
#include "kit/Localize.h"
#include "kit/QYViewController.h"
#include "kit/ViewGeometry.h"
#include "kit/ViewTree.h"

#include "foundation/MuraLogger.h"
#include "foundation/TextUtils.h"

#include <QContextMenuEvent>
#include <QGraphicsOpacityEffect>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>

QYView::QYView(QWidget* parent) : QWidget(parent)
{
}

QYView::~QYView() = default;

bool QYView::setValueForUndefinedKey(const QString& key, const QVariant& value)
{
    QList<IBKeyEntry> table = localizationKeys(m_localize, m_localizationPrefix);
    table += {
        {{QStringLiteral("color"), QStringLiteral("bgcolor"), QStringLiteral("background"), QStringLiteral("bg"),
          QStringLiteral("backgroundcolor")},
         [this](const QVariant& v) { setBackgroundFromValue(v); }},
        {{QStringLiteral("opaque")},
         [this](const QVariant& v) {
             m_opaque = mura::toBool(v);
             emit opaqueChanged();
         }},
        {{QStringLiteral("alpha")}, [this](const QVariant& v) { setAlphaValue(mura::toDouble(v)); }},
        {{QStringLiteral("border")},
         [this](const QVariant& v) {
             for (const QString& part : mura::toString(v).split(QLatin1Char(','))) {
                 const QString edge = mura::strip(part);
                 if (edge == QLatin1String("top"))
                     m_borderTop = true;
                 else if (edge == QLatin1String("bottom"))
                     m_borderBottom = true;
                 else if (edge == QLatin1String("left"))
                     m_borderLeft = true;
                 else if (edge == QLatin1String("right"))
                     m_borderRight = true;
             }
             update();
         }},
        {{QStringLiteral("corner"), QStringLiteral("cornerradius")},
         [this](const QVariant& v) { m_cornerRadius = static_cast<double>(mura::toFloat(v)); }},
    };
    return handleIBKey(key, value, table);
}

void QYView::setBackgroundFromValue(const QVariant& value)
{
    if (value.canConvert<QColor>() && value.typeId() == QMetaType::QColor) {
        m_backgroundColor = value.value<QColor>();
    } else if (value.typeId() == QMetaType::QString) {
        m_backgroundColor = colorFromHexString(value.toString(), m_alpha);
    } else {
        return;
    }
    update();
}

void QYView::setAlphaValue(double alpha)
{
    m_alpha = alpha;
    // The whole view, its subviews included, is drawn at that opacity.
    const double opacity = std::clamp(alpha, 0.0, 1.0);
    auto* effect = qobject_cast<QGraphicsOpacityEffect*>(graphicsEffect());
    if (opacity >= 1.0) {
        if (effect)
            setGraphicsEffect(nullptr);
    } else {
        if (!effect) {
            effect = new QGraphicsOpacityEffect(this);
            setGraphicsEffect(effect);
        }
        effect->setOpacity(opacity);
    }
    update();
}

void QYView::awakeFromNib()
{
    localize(this);
}

void QYView::setViewController(ViewController* controller)
{
    if (controller == m_viewController)
        return;
    if (m_viewController)
        m_viewController->setRepresentedObject(QVariant());
    removeAllSubviews(this);
    m_viewController = controller;
    if (!controller)
        return;
    if (!qobject_cast<QYViewController*>(controller))
        MuraLogger::verbose(QStringLiteral("QYView.viewController = %1")
                                .arg(QString::fromLatin1(controller->metaObject()->className())));
    QWidget* view = controller->view();
    fillWithView(this, view);
}

bool QYView::event(QEvent* event)
{
    QString key;
    QVariant value;
    if (dynamicPropertyKey(this, event, key, value))
        setValueForUndefinedKey(key, value);
    return QWidget::event(event);
}

void QYView::contextMenuEvent(QContextMenuEvent* event)
{
    if (!runContextMenu(this, m_menuDelegate.get(), m_menu, event, false))
        QWidget::contextMenuEvent(event);
}

void QYView::paintEvent(QPaintEvent*)
{
    if (!m_backgroundColor)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (m_cornerRadius != 0) {
        QPainterPath clip;
        clip.addRoundedRect(QRectF(rect()), m_cornerRadius, m_cornerRadius);
        painter.setClipPath(clip);
    }
    painter.fillRect(rect(), *m_backgroundColor);
}

std::optional<QString> QYView::normalizeColorHexString(const QString& text)
{
    QString hex = mura::strip(text);
    if (hex.startsWith(QLatin1Char('#')))
        hex.remove(0, 1);
    if (hex.size() == 3) {
        const QChar doubled[] = {hex[0], hex[0], hex[1], hex[1], hex[2], hex[2]};
        hex = QString(doubled, 6);
    }
    if (hex.size() != 6)
        return std::nullopt;
    return hex;
}

std::optional<QColor> QYView::colorFromHexString(const QString& text, double alpha)
{
    const auto hex = normalizeColorHexString(text);
    if (!hex)
        return QColor::fromRgbF(0, 0, 0, static_cast<float>(alpha));
    const auto digit = [](QChar c) -> int {
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            return c.unicode() - '0';
        if (c >= QLatin1Char('a') && c <= QLatin1Char('f'))
            return c.unicode() - 'a' + 10;
        if (c >= QLatin1Char('A') && c <= QLatin1Char('F'))
            return c.unicode() - 'A' + 10;
        return -1;
    };
    float parts[3];
    for (int i = 0; i < 3; ++i) {
        const int high = digit(hex->at(i * 2)), low = digit(hex->at(i * 2 + 1));
        if (high < 0 || low < 0)
            return std::nullopt;
        parts[i] = static_cast<float>(high * 16 + low) / 255.0f;
    }
    return QColor::fromRgbF(parts[0], parts[1], parts[2], static_cast<float>(alpha));
}
