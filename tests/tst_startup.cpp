// Start-up pieces: language choice, site base, translation direction, the
// message dialog, the stylesheet and the database error notices.
#include "TestMain.h"
#include "app/Startup.h"
#include "widgets/StyleSheet.h"
#include "widgets/MessageDialog.h"
#include "app/MainWindow.h"
#include "store/AppGlobals.h"
#include "store/BrandConfig.h"
#include "store/Database.h"
#include "store/Settings.h"

#include <QApplication>
#include <QFontDatabase>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTranslator>
#include <functional>

namespace {
// Runs action on the modal dialog as soon as it is shown.
void WhenModal(std::function<void(MessageDialog*)> action) {
    // A zero timer fires only once an event loop runs, so the action starts inside the dialog's
    // own nested loop. WhenModal must therefore be called before the call that blocks. The action
    // is copied into the lambda because WhenModal has returned by the time it runs.
    QTimer::singleShot(0, [action] {
        auto* dialog = qobject_cast<MessageDialog*>(QApplication::activeModalWidget());
        // On failure QVERIFY leaves only this lambda: the action is skipped, while the test
        // function that asked for it goes on.
        QVERIFY(dialog);
        action(dialog);
    });
}

// Works for the language dialog, whose body is a list. For a dialog with a text body, as in
// databaseFailureNotice, the cast gives null.
QListWidget* Rows(MessageDialog* d) {
    return qobject_cast<QListWidget*>(d->body());
}
} // namespace

// Each private slot is a test case, and a slot ending in _data supplies the rows for the slot of
// the same name. The cases share no members, but some change application-wide state: the
// translator, the Settings instance, the default database connection, the style sheet. Those undo
// the change at their end so that the next case starts as before.
class TestStartup : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void singleEntryAsksNothing() {
        bool asked = false;
        QTimer probe;
        // The probe can fire only while ChooseLanguage runs an event loop. If the call returns at
        // once, as it should for a single name, asked stays false.
        connect(&probe, &QTimer::timeout, [&] { asked |= QApplication::activeModalWidget() != nullptr; });
        probe.start(1);
        QCOMPARE(Startup::ChooseLanguage("Kurdi", "fa"), QString("Kurdi"));
        QVERIFY(!asked);
    }

    void preselection_data() {
        QTest::addColumn<QString>("list");
        QTest::addColumn<QString>("defaultLanguage");
        QTest::addColumn<QString>("current");
        // "fa" equals neither name, so the fallback row applies: index 1, Farsi. The system
        // language, English, is in the list too but is not taken, as the default is not empty.
        QTest::newRow("shipped values pick the second row") << "English&Farsi"
                                                            << "fa"
                                                            << "Farsi";
        QTest::newRow("default language matches") << "English&Farsi&Arabic"
                                                  << "Arabic"
                                                  << "Arabic";
        // English stands at rows 1 and 3. The text alone cannot tell them apart, so the expected
        // value carries the row number after a '#'.
        QTest::newRow("last equal row wins") << "Farsi&English&Kurdi&English"
                                             << "English"
                                             << "English#3";
        QTest::newRow("empty default takes the system language") << "Farsi&English&Kurdi"
                                                                 << ""
                                                                 << "English";
        // The system language is English, which this list lacks; counted from 0, row 1 is Kurdi.
        QTest::newRow("no system match picks row 1") << "Farsi&Kurdi&Arabic"
                                                     << ""
                                                     << "Kurdi";
    }
    void preselection() {
        QFETCH(QString, list);
        QFETCH(QString, defaultLanguage);
        QFETCH(QString, current);
        QString seen;
        WhenModal([&](MessageDialog* d) {
            seen = Rows(d)->currentItem()->text();
            // The row number is added only when the expected value has one, giving "English#3" for
            // the list with two equal names.
            if (current.contains('#')) seen += '#' + QString::number(Rows(d)->currentRow());
            QCOMPARE(d->head()->text(), QString("tst_startup Language"));
            QVERIFY(d->head()->isVisible());
            // The click ends the dialog; without it ChooseLanguage would keep waiting and the test
            // would not go on.
            d->findChild<QPushButton*>()->click();
        });
        Startup::ChooseLanguage(list, defaultLanguage);
        // Compared out here so that a mismatch ends the test function itself. If no dialog came
        // up, seen is still empty and the comparison fails.
        QCOMPARE(seen, current);
    }

    void anyCloseTakesTheCurrentRow_data() {
        QTest::addColumn<int>("how");
        QTest::newRow("Select") << 0;
        QTest::newRow("Escape") << 1;
        QTest::newRow("close()") << 2;
        QTest::newRow("reject()") << 3;
    }
    void anyCloseTakesTheCurrentRow() {
        QFETCH(int, how);
        WhenModal([how](MessageDialog* d) {
            // With "fa" the dialog preselects row 1, Farsi. Moving to row 2 makes the expected
            // result, Kurdi, differ from the preselection, so a way of closing that fell back to
            // the preselected row would be noticed.
            Rows(d)->setCurrentRow(2);
            switch (how) {
            case 0:
                d->findChild<QPushButton*>()->click();
                break;
            case 1:
                QTest::keyClick(d, Qt::Key_Escape);
                break;
            case 2:
                d->close();
                break;
            default:
                d->reject();
                break;
            }
        });
        QCOMPARE(Startup::ChooseLanguage("English&Farsi&Kurdi&Arabic", "fa"), QString("Kurdi"));
    }

    void siteBase_data() {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("expected");
        // The last part is the first two letters in lower case: "Farsi" gives "fa". A shorter name
        // gives what it has, and an empty one still leaves the slash.
        QTest::newRow("Farsi") << "Farsi"
                               << "site.test/fa";
        QTest::newRow("English") << "English"
                                 << "site.test/en";
        QTest::newRow("one character") << "X"
                                       << "site.test/x";
        QTest::newRow("empty") << ""
                               << "site.test/";
    }
    void siteBase() {
        QFETCH(QString, language);
        QFETCH(QString, expected);
        QCOMPARE(MakeSiteBase("site.test", language), expected);
    }

    void direction_data() {
        QTest::addColumn<QString>("language");
        QTest::addColumn<bool>("loads");
        QTest::addColumn<bool>("ltr");
        QTest::newRow("English") << "English" << true << true;
        QTest::newRow("Farsi") << "Farsi" << true << false;
        QTest::newRow("Kurdi") << "Kurdi" << true << false;
        // Without a translation the direction is right to left, so only a translation that says
        // otherwise, like the English one, turns it.
        QTest::newRow("missing translation") << "Klingon" << false << false;
    }
    void direction() {
        QFETCH(QString, language);
        QFETCH(bool, loads);
        QFETCH(bool, ltr);
        QTranslator translator;
        QCOMPARE(Startup::LoadTranslation(translator, language), loads);
        // LeftToRight takes no language, so the translator has to be installed before it is asked.
        // It is removed again at the end because it is a local and the later cases run without it.
        QCoreApplication::installTranslator(&translator);
        QCOMPARE(Startup::LeftToRight(), ltr);
        QCoreApplication::removeTranslator(&translator);
    }

    void dialogText() {
        QWidget parent;
        parent.resize(800, 600);
        parent.show();
        // Made with new because the dialog deletes itself when closed; an object on the stack
        // would then be destroyed twice.
        auto* d = new MessageDialog(&parent);
        QCOMPARE(d->minimumSize(), QSize(330, 100));
        QVERIFY(d->windowFlags() & Qt::FramelessWindowHint);
        QVERIFY(d->head()->isHidden());
        // Turns null when the dialog is deleted, so the deletion can be checked without touching
        // the old pointer.
        QPointer<MessageDialog> alive(d);
        // With true as the second argument the dialog is already visible on return; nothing here
        // calls show().
        QLabel* shortText = d->SetText("Short.", true);
        QVERIFY(d->isVisible());
        // Fixed height; the whole wrapped text fits in its label.
        QCOMPARE(d->minimumHeight(), d->maximumHeight());
        QVERIFY(shortText->height() >= shortText->heightForWidth(shortText->width()));
        const int shortHeight = d->height();
        // A second text on the same dialog: the height fixed for the short one has to be released,
        // measured anew and fixed again, or the long text would be cut off.
        QLabel* longText = d->SetText(QString("A rather long sentence that wraps. ").repeated(30), true);
        QVERIFY(longText->wordWrap());
        QCOMPARE(d->minimumHeight(), d->maximumHeight());
        QVERIFY(longText->height() >= longText->heightForWidth(longText->width()));
        QVERIFY(d->height() > shortHeight);
        QVERIFY(d->width() < 1000); // wrapped, not stretched into one line
        QVERIFY(longText->text().startsWith("<div>"));
        // A button without action only closes (and deletes) the dialog.
        d->AddButton("OK")->click();
        QVERIFY(!d->isVisible());
        // The dialog is hidden as soon as the click returns, but its deletion may wait for the
        // event loop, which QTRY_VERIFY keeps running until the pointer is null. From here on d
        // must not be used.
        QTRY_VERIFY(alive.isNull());
    }

    void dialogButtonRunsActionAfterClosing() {
        auto* d = new MessageDialog;
        // Starts as true so that an action that never ran fails the test as well. The action reads
        // the dialog, so the dialog must be hidden before it runs but deleted only after it.
        bool visibleDuringAction = true;
        d->AddButton("Go", [&] { visibleDuringAction = d->isVisible(); });
        d->show();
        d->findChild<QPushButton*>()->click();
        QVERIFY(!visibleDuringAction);
    }

    void dialogDrag() {
        MessageDialog d;
        d.show();
        d.move(100, 100);
        // Read back instead of taken as (100, 100), since a window manager may place the window
        // elsewhere. The later checks are relative to it.
        const QPoint start = d.pos();
        QTest::mousePress(&d, Qt::LeftButton, {}, QPoint(10, 10));
        // The moves are built by hand so that the held buttons are set exactly: left, then none,
        // then right. From (10, 10) to (40, 30) the pointer travels (30, 20), and the window has
        // to follow by the same amount.
        QMouseEvent move(QEvent::MouseMove, QPoint(40, 30), d.mapToGlobal(QPoint(40, 30)), Qt::NoButton,
                         Qt::LeftButton, {});
        QApplication::sendEvent(&d, &move);
        QCOMPARE(d.pos(), start + QPoint(30, 20));
        QTest::mouseRelease(&d, Qt::LeftButton, {}, QPoint(40, 30));
        // After the release the same kind of move with no button held must leave the window where
        // the drag ended.
        QMouseEvent after(QEvent::MouseMove, QPoint(60, 60), d.mapToGlobal(QPoint(60, 60)), Qt::NoButton,
                          Qt::NoButton, {});
        QApplication::sendEvent(&d, &after);
        QCOMPARE(d.pos(), start + QPoint(30, 20));
        // A right press does not drag.
        QTest::mousePress(&d, Qt::RightButton, {}, QPoint(10, 10));
        QMouseEvent right(QEvent::MouseMove, QPoint(90, 90), d.mapToGlobal(QPoint(90, 90)), Qt::NoButton,
                          Qt::RightButton, {});
        QApplication::sendEvent(&d, &right);
        QCOMPARE(d.pos(), start + QPoint(30, 20));
    }

    void databaseFailureNotice() {
        QString body, button;
        // The texts are copied out before the click, because the dialog may be gone once
        // DatabaseFailure returns.
        WhenModal([&](MessageDialog* d) {
            body = qobject_cast<QLabel*>(d->body())->text();
            button = d->findChild<QPushButton*>()->text();
            d->findChild<QPushButton*>()->click();
        });
        // DatabaseFailure blocks until the notice is closed and then returns 0.
        QCOMPARE(Startup::DatabaseFailure(), 0);
        QCOMPARE(body, QString("<div>DbErr.</div>"));
        QCOMPARE(button, QString("Close APP"));
    }

    void libraryErrorOffersReset() {
        // A file that is not a database: the library cannot be read.
        QTemporaryDir dir;
        QFile f(dir.filePath("vl5.db"));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(4096, 'z'));
        f.close();
        // Opening succeeds even with this content; the error appears only when the tables are
        // read.
        QVERIFY(Database::Open(dir.path()));
        Settings settings; // defaults: the configs table cannot be read either
        // Set before the window is made, since the window's constructor already needs the
        // settings.
        Settings::setInstance(&settings);
        QVERIFY(settings.plang.isEmpty());
        MainWindow win;
        // The dialog is up as soon as the constructor returns and does not block, so it is looked
        // up among the window's children and WhenModal is not needed.
        auto* dialog = win.findChild<MessageDialog*>();
        QVERIFY(dialog);
        QVERIFY(dialog->isVisible());
        QCOMPARE(dialog->findChild<QPushButton*>()->text(), QString("Reset APP"));
        const QString text = qobject_cast<QLabel*>(dialog->body())->text();
        // The message brings a div of its own and SetText puts another around it, hence two. Only
        // the start is compared.
        QVERIFY2(text.startsWith("<div><div>DB 2 Error.</div></div>"), qPrintable(text));
        // A default-made QSqlError stands for no error, and DbError answers false for it.
        QVERIFY(!win.DbError(QSqlError()));
        // settings is a local, so the shared pointer is dropped before the object goes.
        Settings::setInstance(nullptr);
        {
            // The handle lives in its own block because Qt wants no QSqlDatabase copy left when
            // removeDatabase is called; otherwise it warns that the connection is still in use.
            QSqlDatabase db = QSqlDatabase::database();
            db.close();
        }
        QSqlDatabase::removeDatabase(QSqlDatabase::defaultConnection);
    }

    void styleSheet() {
        const QString css = StyleSheet::Build();
        QVERIFY(css.startsWith(
            "MainWindow{background: #000; border: 0px}SidePanel{background: #ffffff}#SHead{background: #d3137d}"));
        QVERIFY(css.endsWith(
            "SegmentView > #head > #name{font-size: 15px; font-weight: bold}QDialog QLabel{color: #FFF}"));
        QVERIFY(css.contains("stop:0 #f3d6e0, stop:1 #d8538f"));
        QVERIFY(css.contains("#reset{background: #d10505;"));
        // The names in square brackets are placeholders that Build replaces with colours; one left
        // over would make its rule invalid.
        QVERIFY(!css.contains("[accent]") && !css.contains("[text]"));
        // One opening brace per rule: whoever adds or removes a rule changes this number too.
        QCOMPARE(css.count('{'), 75);
        // Order is part of the result: where two Qt style rules weigh the same, the later one
        // wins.
        QVERIFY(css.indexOf("QDialog{") < css.indexOf("QDialog > #head{"));
    }

    // Message dialogs (the language choice, the database error) are dark: their
    // title and message read light, while labels on the pages keep the page colour.
    void dialogTextReadable() {
        const QString old = qApp->styleSheet();
        qApp->setStyleSheet(StyleSheet::Build());
        MessageDialog dialog;
        dialog.SetTitle("Tarsilo Language");
        QLabel* body = dialog.SetText("DB 2 Error.", false);
        QWidget page;
        auto* pageLabel = new QLabel("page", &page);
        // Neither widget is shown, so the sheet has not reached their palettes yet. ensurePolished
        // applies it now; without it the colours read below would be the unstyled ones.
        for (QWidget* w : std::initializer_list<QWidget*>{body, pageLabel})
            w->ensurePolished();
        const auto colour = [](QLabel* l) { return l->palette().color(l->foregroundRole()); };
        QCOMPARE(colour(body), QColor(Qt::white));
        // Covers the title as well as the message; labels without text show no colour and are
        // skipped.
        for (QLabel* l : dialog.findChildren<QLabel*>())
            if (!l->text().isEmpty()) QCOMPARE(colour(l), QColor(Qt::white));
        // The page is no QDialog, so the rule for labels inside dialogs must not reach its label.
        QCOMPARE(colour(pageLabel), QColor(QString::fromLatin1(BrandConfig::palette::text)));
        qApp->setStyleSheet(old);
    }

    void fontsRegister() {
        // Has to come first: the family names are found below only after the fonts are registered.
        QCOMPARE(Startup::RegisterFonts(), 3);
        const QStringList families = QFontDatabase().families();
        QVERIFY(families.contains("vlfont"));
        QVERIFY(families.contains("Roboto"));
    }
};

static int RunTests(int argc, char** argv) {
    // The system language seen by the language choice.
    qputenv("LANG", "en_US.UTF-8");
    // LC_ALL outranks LANG and the single LC_ variables, so the caller's environment cannot change
    // the result. Both are set before QApplication is made, as its constructor takes up the
    // process's locale.
    qputenv("LC_ALL", "en_US.UTF-8");
    QApplication app(argc, argv);
    // Sends the standard folders to separate test locations, away from the user's own data.
    QStandardPaths::setTestModeEnabled(true);
    TestStartup test;
    // qExec returns the number of failed checks, so the exit code is 0 only when all passed.
    return QTest::qExec(&test, argc, argv);
}
TARSILO_TEST_ENTRY(RunTests)
#include "tst_startup.moc"
