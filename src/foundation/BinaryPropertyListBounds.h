#pragma once

#include "foundation/Result.h"

#include <QByteArray>
#include <QString>

// Measures a binary property list ("bplist00") before a parser expands it. Objects of the binary
// form refer to each other by index, and one object may be referred to any number of times: nine
// levels of ten references to the level below fit in a few hundred bytes and describe a tree of a
// billion nodes, which a parser builds in full. The walk reads the trailer, the offset table and
// each object's header, visits every object once and adds up what the parse would make, without
// building anything: linear in the file.
class BinaryPropertyListBounds
{
public:
    struct Limits
    {
        // Nodes the parse may make, references counted as often as they are expanded.
        qint64 nodes = 1'000'000;
        // Levels of containers from the top object down.
        int depth = 32;
        // Bytes of texts and data the parse may copy, expanded the same way.
        qint64 payloadBytes = 64LL * 1024 * 1024;
    };

    struct Refusal
    {
        bool pastBound = false; // a bound was passed; otherwise the structure is damaged
        QString reason;
    };

    // Success when the bytes are a binary property list whose parse stays within `limits`; the
    // refusal otherwise (damaged structure, a reference cycle, a bound passed).
    static Result<void, Refusal> check(const QByteArray& bytes, const Limits& limits);
    static Result<void, Refusal> check(const QByteArray& bytes) { return check(bytes, Limits{}); }
};
