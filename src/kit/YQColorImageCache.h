#pragma once

#include <QHash>
#include <QPixmap>
#include <QString>

// Tinted images by image name and tint key ("<colour key>-{<w>, <h>}"), made once per process
// and kept while it runs. Used on the main thread.
class YQColorImageCache
{
public:
    static YQColorImageCache& sharedCache();

    QHash<QString, QHash<QString, QPixmap>>& cache() { return m_cache; }

private:
    YQColorImageCache() = default;
    QHash<QString, QHash<QString, QPixmap>> m_cache;
};
