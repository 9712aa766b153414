/*
 * Asks the desktop over the session bus which scheme it prefers, and judges from the application's
 * palette whether dark is already drawn. Style and palette are replaced only when the desktop says
 * dark and the palette is not dark yet.
 */
#include "app/ColorScheme.h"

#include "kit/DarkPalette.h"

#include "foundation/MuraLogger.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QPalette>
#include <QStyleFactory>

std::optional<int> ColorScheme::desktopPreference()
{
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.portal.Desktop"), QStringLiteral("/org/freedesktop/portal/desktop"),
        QStringLiteral("org.freedesktop.portal.Settings"), QStringLiteral("Read"));
    call << QStringLiteral("org.freedesktop.appearance") << QStringLiteral("color-scheme");
    // Blocks the caller for at most 1000 ms; a timeout or an absent service arrives as an error
    // message and so gives an empty result.
    const QDBusMessage reply = QDBusConnection::sessionBus().call(call, QDBus::Block, 1000);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return std::nullopt;
    QVariant value = reply.arguments().first();
    // The portal wraps the value in a variant, older ones twice.
    for (int i = 0; i < 3 && value.metaType() == QMetaType::fromType<QDBusVariant>(); ++i)
        value = value.value<QDBusVariant>().variant();
    bool ok = false;
    const uint scheme = value.toUInt(&ok);
    if (!ok)
        return std::nullopt;
    return int(scheme);
}

bool ColorScheme::paletteIsDark()
{
    const QPalette palette = QApplication::palette();
    // Dark means the text is lighter than its background: 32 behind 240 is dark, equal values are
    // not.
    return palette.color(QPalette::Window).lightness() < palette.color(QPalette::WindowText).lightness();
}

bool ColorScheme::apply(QApplication& app)
{
    // An empty optional also differs from 1, so a desktop that gives no answer keeps its colours.
    if (desktopPreference() != 1 || paletteIsDark())
        return false;
    app.setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    QApplication::setPalette(darkPalette());
    MuraLogger::info(QStringLiteral("#app dark colours, as the desktop prefers"));
    return true;
}
