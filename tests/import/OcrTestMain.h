#pragma once

// The main() of the recognition tests: the support library's, with a QGuiApplication, because
// these tests draw their page images with QPainter text and fonts need the GUI application
// (offscreen). Include it once, in the test's own source file: the linker then takes this main()
// and leaves the support library's out.

#include "support/RunTests.h"

#include <QGuiApplication>

int main(int argc, char** argv)
{
    return testsupport::runTests<QGuiApplication>(argc, argv);
}
