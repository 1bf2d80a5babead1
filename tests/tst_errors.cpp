// The error overlay: every code of the table with its English sentence,
// buttons, help caption and address, the icons, hiding, and what the buttons
// do.
#include "TestMain.h"
#include "ViewTestPlatform.h"
#include "view/ErrorOverlay.h"
#include "store/AppGlobals.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTranslator>
#include <QtTest>

namespace {
// Bits for the set of visible buttons, one power of two each so that a row can combine them: Retry
// | Help is 9. They are the test's own numbers and differ from the mask ShowMessage() takes, where
// retry is 4, redownload 8 and exam 16.
enum Buttons { Retry = 1, Redownload = 2, Exam = 4, Help = 8 };
} // namespace

// The slots share one overlay built in initTestCase(), and Qt Test runs them in the order they are
// declared. Each test therefore begins by calling Show() or ShowMessage() itself and relies on
// nothing an earlier test left on the overlay.
class TestErrors : public QObject {
    Q_OBJECT
private:
    // Installing a translator does not hand it over, so it is a member that lives as long as the
    // tests do.
    QTranslator m_english;
    QWidget m_area;
    // A child of m_area, which deletes it; nothing here may delete it as well.
    ErrorOverlay* m_error = nullptr;

    // Builds the bit set from isHidden(), which reads a button's own hidden state. isVisible()
    // would also depend on the parents being shown. With retry and help showing, the result is 1 |
    // 8 = 9.
    int shownButtons() const {
        int b = 0;
        if (!m_error->retryButton()->isHidden()) b |= Retry;
        if (!m_error->redownloadButton()->isHidden()) b |= Redownload;
        if (!m_error->examButton()->isHidden()) b |= Exam;
        if (!m_error->helpButton()->isHidden()) b |= Help;
        return b;
    }

private Q_SLOTS:
    void initTestCase() {
        // Loading and installing come before the overlay is constructed, so texts it translates
        // while being built are English too.
        QVERIFY(m_english.load(QStringLiteral(":/qm/English")));
        QCoreApplication::installTranslator(&m_english);
        siteBase = QStringLiteral("www.tarsilo.test/en");
        m_area.resize(640, 400);
        m_error = new ErrorOverlay(&m_area);
        m_error->setGeometry(0, 0, 640, 400);
        // The parent has to be shown, because table() checks isVisible(), which is false for a
        // child of a hidden parent.
        m_area.show();
    }

    void table_data() {
        QTest::addColumn<int>("code");
        QTest::addColumn<int>("number");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("buttons");
        QTest::addColumn<QString>("helpCaption");
        QTest::addColumn<QString>("helpAddress");

        // The common start of the help addresses. The update address keeps its "../" unresolved,
        // since addresses are compared as strings.
        const QString help = QStringLiteral("https://www.tarsilo.test/en/player/help/");
        const QString update = help + QStringLiteral("../#p1");
        // The int() cast is needed because the column was added as int and Qt Test checks the type
        // of each value streamed in. Retry | Help needs no cast, as the operator already yields
        // int.
        QTest::newRow("1 update") << 1 << 0 << QString() << "A new version of the app is available."
                                  << int(Help) << "Download New Version" << update;
        QTest::newRow("4 audio") << 4 << 3 << QString() << "Error3 in playing audio." << int(Help)
                                 << "Error Help" << help + "settings#aud-err";
        QTest::newRow("5 exam") << 5 << 0 << QString()
                                << "You have not passed the prerequisite test for this part." << int(Exam)
                                << QString() << QString();
        QTest::newRow("11 open") << 11 << 2 << QString() << "Error 2 occured while openning the file."
                                 << (Retry | Help) << "Error Help" << help + "errors#fopen";
        QTest::newRow("12 read") << 12 << 5 << QString() << "Error 5 occured while reading the file."
                                 << (Retry | Help) << "Error Help" << help + "errors#fread";
        QTest::newRow("13 write") << 13 << 28 << QString() << "Error 28 occured while writing the file."
                                  << (Retry | Help) << "Error Help" << help + "errors#fwrite";
        // For code 14 the number is the space in megabytes and the text is the drive: 120 and "D:"
        // give "120 MB of space on drive D:".
        QTest::newRow("14 space") << 14 << 120 << "D:"
                                  << "Free up at least 120 MB of space on drive D:." << (Retry | Help)
                                  << "Error Help" << help + "errors#fspace";
        // A drive name that looks like a placeholder is not filled in again.
        QTest::newRow("14 space, odd name") << 14 << 7 << "%2"
                                            << "Free up at least 7 MB of space on drive %2." << (Retry | Help)
                                            << "Error Help" << help + "errors#fspace";
        QTest::newRow("550 update required")
            << 550 << 0 << QString()
            << "This version of the app is no longer supported, please download and instal the new version."
            << int(Help) << "Download New Version" << update;
        QTest::newRow("580 unknown file")
            << 580 << 0 << QString()
            << "This file is not uploaded or removed from the server by the publisher." << 0 << QString()
            << QString();
        QTest::newRow("581 file needs update")
            << 581 << 0 << QString() << "This file requires a newer version of the app to be played."
            << int(Help) << "Download New Version" << update;
        QTest::newRow("582 incomplete")
            << 582 << 0 << QString() << "This file is not completely uploaded yet." << 0 << QString()
            << QString();
        // A negative number brings the dash of the player sentence with it: 602 and -5 read
        // "602-5". The next row has 0, which carries no sign, and still expects a dash: "600-0".
        QTest::newRow("602 player") << 602 << -5 << QString() << "Error 602-5 occured while playing the file."
                                    << (Retry | Redownload) << QString() << QString();
        QTest::newRow("600 player") << 600 << 0 << QString() << "Error 600-0 occured while playing the file."
                                    << (Retry | Redownload) << QString() << QString();
        QTest::newRow("713 player, text ignored") << 713 << -1094995529 << "ignored"
                                                  << "Error 713-1094995529 occured while playing the file."
                                                  << (Retry | Redownload) << QString() << QString();
        QTest::newRow("404 without text")
            << 404 << 0 << QString() << "Unknown error 404-0 occured." << 0 << QString() << QString();
        QTest::newRow("404 with text") << 404 << 0 << "Not Found"
                                       << "Not Found" << 0 << QString() << QString();
        // The unknown-error sentence puts a dash between the two values and keeps the sign of
        // each, so -3 and -7 give "-3--7".
        QTest::newRow("negative code")
            << -3 << -7 << QString() << "Unknown error -3--7 occured." << 0 << QString() << QString();
        // The highest code here that still shows the caller's text; 600, 602 and 713 use the
        // player sentence, and 713 drops the text it is given.
        QTest::newRow("599 not translated") << 599 << 1 << "App Exam."
                                            << "App Exam." << 0 << QString() << QString();
        QTest::newRow("markup shown as text") << 503 << 0 << "<b>busy</b>"
                                              << "<b>busy</b>" << 0 << QString() << QString();
    }

    void table() {
        QFETCH(int, code);
        QFETCH(int, number);
        QFETCH(QString, text);
        QFETCH(QString, message);
        QFETCH(int, buttons);
        QFETCH(QString, helpCaption);
        QFETCH(QString, helpAddress);

        // Start from a different error so nothing of it may survive.
        m_error->Show(14, 1, QStringLiteral("C:"));
        // The error shown just before has Retry, Help, a drive in its sentence and a foot, so a
        // leftover of any of them fails the checks on rows that lack it.
        m_error->Show(code, number, text);
        QVERIFY(m_error->isVisible());
        QCOMPARE(m_error->message()->text(), message);
        // Plain text format is what makes the "<b>busy</b>" row appear with its tags instead of in
        // bold.
        QCOMPARE(m_error->message()->textFormat(), Qt::PlainText);
        QCOMPARE(shownButtons(), buttons);
        // The foot holding the buttons must vanish with the last of them, and show as soon as one
        // is there.
        QCOMPARE(m_error->foot()->isHidden(), buttons == 0);
        // Rows without Help leave caption and address empty, and those columns are not compared.
        if (buttons & Help) {
            QCOMPARE(m_error->helpButton()->text(), helpCaption);
            QCOMPARE(m_error->HelpAddress(), helpAddress);
        }
        // Captions of the fixed buttons.
        QCOMPARE(m_error->retryButton()->text(), QStringLiteral("Retry"));
        QCOMPARE(m_error->redownloadButton()->text(), QStringLiteral("Redownload"));
        QCOMPARE(m_error->examButton()->text(), QStringLiteral("Go to Exam"));

        // The amber icon belongs to code 1 alone.
        const QImage shown = m_error->icon()->pixmap(Qt::ReturnByValue).toImage();
        // The pixmaps are compared as images because QImage compares by content.
        const QImage expected = (code == 1 ? m_error->updatePixmap() : m_error->errorPixmap()).toImage();
        QCOMPARE(shown, expected);
    }

    void iconsDiffer() {
        // The two icons are really the pink-red and the amber triangle.
        const QImage red = m_error->errorPixmap().toImage();
        const QImage amber = m_error->updatePixmap().toImage();
        // A pixmap's size counts device pixels: 80 by 80 at ratio 1, 160 by 160 at ratio 2.
        QCOMPARE(red.size(), QSize(80, 80) * red.devicePixelRatio());
        QVERIFY(red != amber);
    }

    void codeZeroHides() {
        // An error is put up first, so that the hiding by code 0 is a real change.
        m_error->Show(11, 2);
        QVERIFY(m_error->isVisible());
        m_error->Show(0, 0);
        QVERIFY(m_error->isHidden());
    }

    // The mask has a bit for each of three buttons, and 28 is 4 + 8 + 16. No row expects the help
    // button.
    void showMessageMasks_data() {
        QTest::addColumn<int>("mask");
        QTest::addColumn<int>("buttons");
        QTest::newRow("none") << 0 << 0;
        QTest::newRow("retry") << 4 << int(Retry);
        QTest::newRow("redownload") << 8 << int(Redownload);
        QTest::newRow("exam") << 16 << int(Exam);
        QTest::newRow("all") << 28 << (Retry | Redownload | Exam);
    }

    void showMessageMasks() {
        QFETCH(int, mask);
        QFETCH(int, buttons);
        m_error->Show(4, 1); // help shown before
        m_error->ShowMessage(QStringLiteral("hello"), mask);
        QCOMPARE(m_error->message()->text(), QStringLiteral("hello"));
        QCOMPARE(shownButtons(), buttons);
        QCOMPARE(m_error->foot()->isHidden(), mask == 0);
        // Code 4 set an anchor for its help address; ShowMessage() has to clear it along with the
        // help button.
        QVERIFY(m_error->Anchor().isEmpty());
    }

    void buttonsEmitAndHelpOpens() {
        // Its opened list is compared at the end, so it must exist before the first click on help.
        RecordingPlatform platform;
        QSignalSpy retry(m_error, &ErrorOverlay::Retry);
        QSignalSpy redownload(m_error, &ErrorOverlay::Redownload);
        QSignalSpy exam(m_error, &ErrorOverlay::GoToExam);

        // Code 602 shows Retry and Redownload together, and code 5 shows the exam button, so each
        // click lands on a button that is on screen.
        m_error->Show(602, -5);
        QTest::mouseClick(m_error->retryButton(), Qt::LeftButton);
        QTest::mouseClick(m_error->redownloadButton(), Qt::LeftButton);
        m_error->Show(5);
        QTest::mouseClick(m_error->examButton(), Qt::LeftButton);
        QCOMPARE(retry.count(), 1);
        QCOMPARE(redownload.count(), 1);
        QCOMPARE(exam.count(), 1);

        m_error->Show(11, 2);
        QTest::mouseClick(m_error->helpButton(), Qt::LeftButton);
        m_error->Show(1);
        QTest::mouseClick(m_error->helpButton(), Qt::LeftButton);
        // Comparing the whole list checks the order and the number of openings: one per help
        // click, and none from the other three buttons.
        QCOMPARE(platform.opened,
                 QStringList({QStringLiteral("https://www.tarsilo.test/en/player/help/errors#fopen"),
                              QStringLiteral("https://www.tarsilo.test/en/player/help/../#p1")}));
    }
};

// The moc include after this line has to stay, because a class with Q_OBJECT is defined in this
// source file.
TARSILO_TEST_MAIN(TestErrors)
#include "tst_errors.moc"
