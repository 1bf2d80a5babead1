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

// RunTests() and main() with an application object of class App.
#define TARSILO_TEST_MAIN_WITH(App, TestObject)                                                    \
    static int RunTests(int argc, char** argv) {                                                   \
        App app(argc, argv);                                                                       \
        app.setAttribute(Qt::AA_Use96Dpi, true);                                                   \
        TestObject tc;                                                                             \
        return QTest::qExec(&tc, argc, argv);                                                      \
    }                                                                                              \
    TARSILO_TEST_ENTRY(RunTests)

#define TARSILO_TEST_MAIN(TestObject) TARSILO_TEST_MAIN_WITH(QApplication, TestObject)
#define TARSILO_TEST_GUILESS_MAIN(TestObject) TARSILO_TEST_MAIN_WITH(QCoreApplication, TestObject)
