#pragma once

#include <QByteArray>

#include <vector>

// Writes binary property lists object by object, so that a test can make references the writers
// of real programs would not: shared ones, cycles, references past the table. Objects refer to
// each other by their index in the list handed to `plist`.
namespace testsupport::bplist {

// An object header of `kind` (the marker's high nibble) with a length.
QByteArray counted(unsigned char kind, quint64 count);
QByteArray zero();
QByteArray ascii(const QByteArray& text);
QByteArray arrayOf(const std::vector<quint64>& refs);
// A dictionary of key and value references.
QByteArray dictOf(const std::vector<quint64>& keys, const std::vector<quint64>& values);
// The file: header, the objects, their offset table (4-byte offsets, 2-byte references) and the
// trailer naming `top`.
QByteArray plist(const std::vector<QByteArray>& objects, quint64 top = 0);
// `levels` lists, each referring `width` times to the one below it; the last is a zero. Nine
// levels of ten are some 500 bytes and a billion values once expanded.
QByteArray repeatedReferences(int levels, int width);

} // namespace testsupport::bplist
