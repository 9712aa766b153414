// The program's image names find the common icon theme where the desktop names none, also after
// something else has looked up an icon first.
#include "kit/NamedImage.h"

#include <QIcon>

#include <gtest/gtest.h>

TEST(NamedImageTest, ImagesAreFoundWhereTheDesktopNamesNoTheme)
{
    // As Qt sets it under a bare X server; a tool bar asks for a theme icon before the source list.
    QIcon::setThemeName(QStringLiteral("hicolor"));
    QIcon::setFallbackThemeName(QStringLiteral("hicolor"));
    (void)QIcon::fromTheme(QStringLiteral("preferences-other"));
    for (const char* name :
         {"HomeTemplate", "TrashTemplate", "FolderTemplate", "TagTemplate", "ProviderTemplate", "Action"}) {
        EXPECT_FALSE(namedImage(QString::fromLatin1(name)).isNull()) << name;
        EXPECT_FALSE(templateImage(QString::fromLatin1(name)).isNull()) << name;
    }
    EXPECT_TRUE(namedImage(QString()).isNull());
}
