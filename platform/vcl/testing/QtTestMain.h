#pragma once

#include "Application.h"

#include <QTest>

// A Qt Test main that brings the application up the way the program does, so tests run
// against the layer's own application object and its error handling.
#define CODECOUNT_QTEST_MAIN(TestClass)                                                          \
    int main(int argc, char** argv) {                                                            \
        Application->Initialize();                                                               \
        TestClass test;                                                                          \
        return QTest::qExec(&test, argc, argv);                                                  \
    }
