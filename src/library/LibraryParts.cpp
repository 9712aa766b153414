/*
 * Keeps a stack of named teardown steps and runs them from the top: parts added as A, B, C go down
 * as C, B, A.
 */
#include "library/LibraryParts.h"

#include "foundation/MuraLogger.h"

LibraryParts::~LibraryParts()
{
    tearDown();
}

void LibraryParts::add(const QString& name, TearDown tearDown)
{
    m_parts.append({name, std::move(tearDown)});
}

void LibraryParts::tearDownLast(const QString& name)
{
    // With another part on top nothing happens, even if the name is further down; taking it from
    // there would break the reverse order.
    if (m_parts.isEmpty() || m_parts.last().name != name)
        return;
    Part part = m_parts.takeLast();
    if (part.tearDown)
        part.tearDown();
}

void LibraryParts::tearDown()
{
    while (!m_parts.isEmpty()) {
        // Taken off first: a teardown that runs the event loop may find the parts again.
        Part part = m_parts.takeLast();
        MuraLogger::debug(QStringLiteral("#lib taking down ") + part.name);
        if (part.tearDown)
            part.tearDown();
    }
}

QStringList LibraryParts::names() const
{
    QStringList result;
    for (const Part& part : m_parts)
        result << part.name;
    return result;
}
