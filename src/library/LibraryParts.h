#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

// What an open library is made of, in the order it was built: each part is added once it is set
// up, with what takes it down again. Closing and a failed opening both end in tearDown(), which
// takes the parts down in reverse order, the last one added first, so that nothing is left
// behind by either and no part outlives one it depends on. Main thread.
class LibraryParts
{
public:
    using TearDown = std::function<void()>;

    LibraryParts() = default;
    ~LibraryParts();
    LibraryParts(const LibraryParts&) = delete;
    LibraryParts& operator=(const LibraryParts&) = delete;

    // A part that has been set up; `tearDown` (may be empty) undoes it.
    void add(const QString& name, TearDown tearDown);
    // Takes the last part down, when it has that name (a part that is replaced).
    void tearDownLast(const QString& name);
    // Takes every part down, the last one added first. A part added meanwhile goes too.
    void tearDown();

    // The names of the parts that are up, first built first.
    QStringList names() const;
    bool isEmpty() const { return m_parts.isEmpty(); }
    bool contains(const QString& name) const { return names().contains(name); }

private:
    struct Part
    {
        QString name;
        TearDown tearDown;
    };
    QList<Part> m_parts;
};
