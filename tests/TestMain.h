#pragma once
#include "platform/Platform.h"

#include <QApplication>
#include <QCoreApplication>
#include <QtTest>

// The tests' entry points. They run like QTEST_MAIN and QTEST_GUILESS_MAIN,
// then end the process through Platform::EndProcess, as the player does: a
// test that opened a sound device must not abort in the sound back-end's
// exit-time teardown after all its cases passed.

// main() for a test whose own set-up is run(argc, argv).
#define TARSILO_TEST_ENTRY(run)                                                                    \
    int main(int argc, char** argv) {                                                              \
        Platform::EndProcess(run(argc, argv));                                                     \
    }

#define TARSILO_TEST_MAIN(TestObject)                                                              \
    static int RunTests(int argc, char** argv) {                                                   \
        QApplication app(argc, argv);                                                              \
        app.setAttribute(Qt::AA_Use96Dpi, true);                                                   \
        TestObject tc;                                                                             \
        return QTest::qExec(&tc, argc, argv);                                                      \
    }                                                                                              \
    TARSILO_TEST_ENTRY(RunTests)

#define TARSILO_TEST_GUILESS_MAIN(TestObject)                                                      \
    static int RunTests(int argc, char** argv) {                                                   \
        QCoreApplication app(argc, argv);                                                          \
        app.setAttribute(Qt::AA_Use96Dpi, true);                                                   \
        TestObject tc;                                                                             \
        return QTest::qExec(&tc, argc, argv);                                                      \
    }                                                                                              \
    TARSILO_TEST_ENTRY(RunTests)
