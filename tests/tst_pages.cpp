// The side panel and its pages on a real database file: the library list, its
// search and management menu, adding a course, the course page's rows,
// segments, selection, search and media menu, and the panel's switching.
#include "BytesRead.h"
#include "TestMain.h"
#include "course/FittedPicture.h"
#include "widgets/PictureFile.h"
#include "widgets/MessageDialog.h"
#include "widgets/Spinner.h"
#include "widgets/IconButton.h"
#include "widgets/MenuPopup.h"
#include "course/CoursePage.h"
#include "course/DescriptionLabel.h"
#include "course/LibraryPage.h"
#include "course/AddCourseForm.h"
#include "course/LibraryRow.h"
#include "course/ExamRow.h"
#include "course/MediaRow.h"
#include "course/SegmentHead.h"
#include "course/SegmentView.h"
#include "course/SidePanel.h"
#include "course/TextRow.h"
#include "course/PanelHost.h"
#include "platform/Platform.h"
#include "store/AppGlobals.h"
#include "store/BrandConfig.h"
#include "store/Database.h"
#include "store/Settings.h"

#include <QBuffer>
#include <QClipboard>
#include <QImage>
#include <QFile>
#include <QGraphicsOpacityEffect>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalSpy>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolTip>
#include <QVBoxLayout>
#include <QtTest>

namespace {

// What the pages asked of the window.
class FakeHost : public PanelHost {
public:
    // Requests as text in the order they came, so one comparison checks content, order and the
    // absence of further calls. Requests about rows go into the typed lists below, where tests
    // compare the row pointers.
    QStringList calls;
    QVector<ContentRow*> opened;
    QVector<QPair<MediaRow*, bool>> downloads;
    QVector<MediaRow*> deleted;
    // Font and icons come from the same makers the real host has in PanelHost, so elided names and
    // arrow pictures in the tests are the genuine ones.
    QFont font = PanelHost::MakeLargeFont();
    QHash<QString, QPixmap> icons = PanelHost::MakeIconTable();

    // The ids are written as hex, so an expected line can be put together with Hex().
    void Course(const QByteArray& lid, const QByteArray& cid) override {
        calls << QStringLiteral("course %1 %2").arg(QString(lid.toHex()), QString(cid.toHex()));
    }
    // An empty text still leaves the space before it: closing with 0, 0 and no text is recorded as
    // "close 0 0 ".
    void CloseCourse(int code, int number, const QString& text) override {
        calls << QStringLiteral("close %1 %2 %3").arg(code).arg(number).arg(text);
    }
    void OpenRow(ContentRow* row) override { opened << row; }
    void ShowIdle() override { calls << QStringLiteral("idle"); }
    void DescribeCourse(const QByteArray&, const QByteArray& cid) override {
        calls << QStringLiteral("describe %1").arg(QString(cid.toHex()));
    }
    void AddDownload(MediaRow* row, bool low) override { downloads.append({row, low}); }
    void DeleteMediaFiles(MediaRow* row) override { deleted << row; }
    // The media files handed over before a delete that still existed then.
    QStringList released;
    void ReleaseFile(const QString& path) override {
        // Noting the file only while it exists turns the list into a check of order: a release
        // that came after the delete would be missing from it.
        if (QFile::exists(path)) released << QFileInfo(path).fileName();
    }
    // An unexpected database error lands among the calls and so breaks the tests that compare the
    // whole list.
    bool DbError(const QSqlError&) override {
        calls << QStringLiteral("dberror");
        return true;
    }
    QFont LargeFont() const override { return font; }
    QPixmap Icon(const QString& key) const override { return icons.value(key); }
};

// Stands in for the desktop: an address is noted instead of opened, and the other services do
// nothing or return empty values.
class FakePlatform : public Platform {
public:
    QList<QUrl> opened;
    // The answer Open() gives; libraryMenu() sets it to false to play a desktop that cannot open a
    // folder.
    bool openWorks = true;
    QString DataFolder() override { return {}; }
    void KeepAwake(bool) override {}
    void MediaState(const QString&, bool) override {}
    void Topmost(QWidget*, bool) override {}
    // The comma operator notes the address first and then returns the flag, so a failed opening is
    // recorded as well.
    bool Open(const QUrl& url) override { return opened << url, openWorks; }
    bool Restart() override { return false; }
};

// A searchable pane that counts its searches.
class CountingPane : public SearchPane {
public:
    // Holds the texts as the pane passed them on, after its own lower-casing and delay.
    QStringList searches;
    void Search(const QString& text) override { searches << text; }
};

// Fourteen fixed digits and ten padded decimal ones make the 24 hex digits of a 12-byte id.
// Decimal digits are valid hex, so the number stays readable: Hex(51) ends in 0000000051.
QString Hex(int n) {
    return QStringLiteral("5ee7a1d0c0ffee%1").arg(n, 10, 10, QLatin1Char('0'));
}
QByteArray Id(int n) {
    return QByteArray::fromHex(Hex(n).toLatin1());
}

// Course n gets the list id Id(n) and the course id Id(n + 50), which is why tests look for
// Hex(51) after adding course 1. The library sorts by "last", highest first.
void AddRow(int n, const QByteArray& info, const QString& path, qint64 last) {
    QSqlQuery q(QSqlDatabase::database());
    q.prepare("REPLACE INTO courses (lid, cid, info, path, last) VALUES (?, ?, ?, ?, ?)");
    q.addBindValue(Id(n));
    q.addBindValue(Id(n + 50));
    q.addBindValue(info);
    q.addBindValue(path);
    q.addBindValue(last);
    QVERIFY(q.exec());
}

// "desc" is written even when empty, so a row made with this counts as described.
QByteArray Info(const QString& name, const QString& desc = {}) {
    return QJsonDocument(QJsonObject{{"name", name}, {"desc", desc}}).toJson(QJsonDocument::Compact);
}

int CountRows() {
    QSqlQuery q(QSqlDatabase::database());
    q.exec("SELECT COUNT(*) FROM courses");
    q.next();
    return q.value(0).toInt();
}

// Follows the layout, so the result is in display order. Spacers have no widget and the notice is
// of another class; the cast yields null for both and they are skipped.
QList<LibraryRow*> Rows(LibraryPage* page) {
    QList<LibraryRow*> rows;
    for (int i = 0; i < page->listLayout()->count(); ++i)
        if (auto* r = qobject_cast<LibraryRow*>(page->listLayout()->itemAt(i)->widget())) rows << r;
    return rows;
}

// The drawn text of a label: its pixels that differ from the background, cropped
// to their bounding box, as a mask.
QImage Ink(QWidget* w) {
    const QImage img = w->grab().toImage().convertToFormat(QImage::Format_RGB32);
    // The top left pixel stands for the background, so the widget must not draw text in that
    // corner.
    const QRgb bg = img.pixel(0, 0);
    const auto inked = [&](int x, int y) {
        const QRgb p = img.pixel(x, y);
        // A grey difference of more than 96 leaves out the faint edges of smoothed letters, which
        // may vary with the position of the text.
        return std::abs(qGray(p) - qGray(bg)) > 96;
    };
    // United with an empty rectangle, the first inked pixel becomes the box, and each further one
    // widens it. Cropping to the box takes the position out of the comparison and leaves the
    // shape.
    QRect box;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (inked(x, y)) box |= QRect(x, y, 1, 1);
    QImage mask(box.size(), QImage::Format_Grayscale8);
    mask.fill(0);
    for (int y = 0; y < box.height(); ++y)
        for (int x = 0; x < box.width(); ++x)
            if (inked(box.x() + x, box.y() + y)) mask.setPixel(x, y, qRgb(255, 255, 255));
    return mask;
}

// Takes over the menu and deletes it after reading, so the caller can pass BuildMenu() straight in
// but must not use the menu afterwards.
QStringList Entries(QMenu* menu) {
    QStringList out;
    for (QAction* a : menu->actions())
        out << a->text();
    delete menu;
    return out;
}

// Presses the button with the caption in the open message dialog.
bool PressDialogButton(const QString& caption) {
    for (QWidget* w : QApplication::topLevelWidgets()) {
        auto* dialog = qobject_cast<MessageDialog*>(w);
        // A dialog that was closed but not yet deleted is still among the top-level widgets, so
        // hidden ones are passed over.
        if (!dialog || !dialog->isVisible()) continue;
        for (QPushButton* b : dialog->findChildren<QPushButton*>())
            if (b->text() == caption) {
                b->click();
                // Carries out pending deleteLater() calls, so the dialog is gone when this returns
                // and a following DialogText() does not find the old one. The function leaves at
                // once, since the widgets it was walking through may no longer exist.
                QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
                return true;
            }
    }
    return false;
}

// An empty result means that no dialog is visible, or that its body is not a plain label;
// libraryMenu() uses this to show that no dialog came up.
QString DialogText() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* dialog = qobject_cast<MessageDialog*>(w); dialog && dialog->isVisible())
            if (auto* label = qobject_cast<QLabel*>(dialog->body())) return label->text();
    return {};
}

// Sends a release without a press, directly to the widget. No hit test takes place, so rows on a
// page that is not shown, or inside a collapsed segment, can be clicked too.
void Release(QWidget* w, Qt::MouseButton button) {
    QMouseEvent e(QEvent::MouseButtonRelease, QPointF(5, 5), w->mapToGlobal(QPoint(5, 5)), button,
                  Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}

// Course data in a short form: "type[:key=value...]"; items get ids 1, 2, ...
// and stat 1; media get cdn [1, 0].
QJsonArray Data(const QStringList& items) {
    // For example "exm:preq=1:name=Quiz" becomes type "exm", stat 1, the next id, an "exam" object
    // with preq 1 and the name "Quiz". The colon separates the fields, so a value cannot contain
    // one; tests with web addresses build their JSON by hand.
    QJsonArray array;
    int n = 0;
    for (const QString& spec : items) {
        const QStringList f = spec.split(':');
        QJsonObject o{{"type", f[0]}, {"stat", 1}};
        // Segments get no id and use up no number: in "vid", "seg", "aud" the ids are 1 and 2.
        if (f[0] != "seg") o["_id"] = Hex(++n);
        if (f[0] == "vid" || f[0] == "aud") o["cdn"] = QJsonArray{1, 0};
        for (int i = 1; i < f.size(); ++i) {
            // The value is everything after the first "=", so "desc=<p> <img src=x></p>" keeps its
            // own equals sign.
            const QString key = f[i].section('=', 0, 0), value = f[i].section('=', 1);
            if (key == "preq")
                o["exam"] = QJsonObject{{"preq", value.toInt()}};
            else if (key == "size")
                o["size"] =
                    QJsonArray{value.section(',', 0, 0).toLongLong(), value.section(',', 1).toLongLong()};
            else if (key == "time")
                o["time"] = value.toInt();
            else
                o[key] = value;
        }
        array.append(o);
    }
    return array;
}

} // namespace

// The tests build pages on the stack with m_win as their host, fill the "courses" table with
// AddRow() or hand course data to Load(), and then act as the user would. Results are read from
// the widgets, the table and what m_win and m_platform noted. Database, settings and temporary
// folder are shared by the whole run, so init() empties the table and the notes before each data
// row, while files in the folder stay.
class TestPages : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    // One object serves the whole run; init() puts back "vlow" and "ltr", the two flags that tests
    // change.
    Settings* m_settings = nullptr;
    // Not reset by init(), so a test that looks at "opened" clears the list first.
    FakePlatform m_platform;
    // The pages keep calling back into it, so it has to outlive them; as a member it does.
    FakeHost m_win;

    void ClearCourses() { QSqlQuery(QSqlDatabase::database()).exec("DELETE FROM courses"); }

private Q_SLOTS:
    void initTestCase() {
        // Sends the standard paths to test locations, so the run does not touch the user's own
        // folders. It comes first because the later steps may already ask for a path.
        QStandardPaths::setTestModeEnabled(true);
        QVERIFY(m_dir.isValid());
        QVERIFY(Database::Open(m_dir.path()));
        m_settings = new Settings;
        Settings::setInstance(m_settings);
        m_settings->ltr = true;
        Platform::setInstance(&m_platform);
        // The menu's web addresses start with this value, and libraryMenu() builds its expected
        // ones from it.
        siteBase = MakeSiteBase(QString::fromLatin1(BrandConfig::siteHost), "English");
    }
    // The platform object is a member of this class, so the global pointer is cleared before the
    // member goes.
    void cleanupTestCase() { Platform::setInstance(nullptr); }
    void init() {
        ClearCourses();
        m_win.calls.clear();
        m_win.opened.clear();
        m_win.downloads.clear();
        m_win.deleted.clear();
        m_win.released.clear();
        m_settings->vlow = false;
        m_settings->ltr = true;
    }

    // --- library page ---

    void libraryOrderAndNames() {
        // The times 300, 200, 100 and 50 fix the order Third, Second, First and the row whose text
        // is not JSON. That row has no name to show and falls back to its course id, 4 + 50 = 54.
        AddRow(1, Info("First"), "/x/1", 100);
        AddRow(2, Info("Third"), "/x/2", 300);
        AddRow(3, Info("Second", "<b>About</b> it"), "/x/3", 200);
        AddRow(4, "not json {", "/x/4", 50);
        LibraryPage page(&m_win);
        QVERIFY(page.Reload());
        QVERIFY(!page.isHidden());
        const QList<LibraryRow*> rows = Rows(&page);
        QStringList names;
        for (LibraryRow* r : rows)
            names << r->nameKey();
        QCOMPARE(names, (QStringList{"third", "second", "first", Hex(54)}));
        // Direction mark first; the row without a description shows its
        // course id, has a height, and its description is asked for (only it).
        QCOMPARE(rows[0]->nameLabel()->text(), QStringLiteral("\u200EThird"));
        QCOMPARE(rows[3]->nameLabel()->text(), QStringLiteral("\u200E") + Hex(54));
        QVERIFY(!rows[3]->described() && rows[0]->described());
        QVERIFY(rows[3]->sizeHint().height() > 10);
        QCOMPARE(m_win.calls, QStringList{"describe " + Hex(54)});
        // The direction mark goes in front of the first text, inside the bold element, and not in
        // front of the markup.
        QVERIFY(rows[1]->descLabel()->html().contains("<b>\u200EAbout</b> it</div>"));
        QCOMPARE(rows[1]->descKey(), QStringLiteral("<b>about</b> it"));
        QCOMPARE(rows[0]->path(), QStringLiteral("/x/2"));

        // A long name is elided with the shared large font.
        AddRow(5, Info(QString(200, 'W')), "/x/5", 400);
        // Reloading builds the rows anew, so row pointers taken before it must not be used after
        // it; the newest course is at index 0.
        QVERIFY(page.Reload());
        const QString shown = Rows(&page)[0]->nameLabel()->text();
        QVERIFY(shown.size() < 200 && shown.endsWith(QChar(0x2026)));

        // A name is text, never markup.
        AddRow(6, Info("<b>BOLD</b><img src=x>"), "/x/6", 500);
        QVERIFY(page.Reload());
        QLabel* label = Rows(&page)[0]->nameLabel();
        QCOMPARE(label->textFormat(), Qt::PlainText);
        QCOMPARE(label->text(), QStringLiteral("\u200E<b>BOLD</b><img src=x>"));
    }

    void libraryEmptyShowsNotice() {
        // Reload() reports false for an empty table, yet the page has to stay shown, because it
        // carries the notice and the button for adding a course.
        LibraryPage page(&m_win);
        QVERIFY(!page.Reload());
        QVERIFY(!page.isHidden());
        QVERIFY(Rows(&page).isEmpty());
        auto* button = page.content()->findChild<QPushButton*>("addCourse");
        QVERIFY(button);
        QVERIFY(page.content()->findChild<QLabel*>("notice"));
    }

    void librarySearch_data() {
        // Typed text and the course texts are compared in lower case: "ABC" finds the key "abc
        // course", and "guitar" finds the description "Learn the Guitar".
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QStringList>("visible");
        QTest::newRow("upper case finds lower key") << "ABC" << QStringList{"abc course"};
        QTest::newRow("description") << "guitar" << QStringList{"other"};
        QTest::newRow("nothing") << "zzz" << QStringList{};
        QTest::newRow("common letter") << "o" << QStringList{"abc course", "other"};
    }
    void librarySearch() {
        QFETCH(QString, typed);
        QFETCH(QStringList, visible);
        AddRow(1, Info("ABC Course"), "/x/1", 2);
        AddRow(2, Info("Other", "Learn the Guitar"), "/x/2", 1);
        LibraryPage page(&m_win);
        page.show();
        QVERIFY(page.Reload());
        page.searchButton()->click();
        QVERIFY(!page.searchBar()->isHidden());
        // Typed key by key, because setting the text from code starts no search, as
        // delayedSearch() checks.
        QTest::keyClicks(page.field(), typed);
        // The list waits behind the indicator until the delayed search runs.
        QVERIFY(page.scrollArea()->isHidden());
        QVERIFY(!page.indicator()->isHidden() && page.indicator()->Spinning());
        // The limit leaves room for SearchPane::kSearchDelay before the list comes back.
        QTRY_VERIFY_WITH_TIMEOUT(!page.scrollArea()->isHidden(), 4000);
        QVERIFY(page.indicator()->isHidden());
        QStringList shown;
        // A search hides rows and keeps them in the layout, so the list of rows is still complete
        // here and the flag tells which ones matched.
        for (LibraryRow* r : Rows(&page))
            if (!r->isHidden()) shown << r->nameKey();
        QCOMPARE(shown, visible);

        // Closing the bar shows every row at once.
        page.closeButton()->click();
        for (LibraryRow* r : Rows(&page))
            QVERIFY(!r->isHidden());
        QVERIFY(page.searchBar()->isHidden());
        QVERIFY(page.field()->text().isEmpty());
    }

    void libraryRowEvents() {
        AddRow(1, Info("One"), "/x/1", 1);
        LibraryPage page(&m_win);
        QVERIFY(page.Reload());
        LibraryRow* row = Rows(&page)[0];
        Release(row, Qt::LeftButton);
        QCOMPARE(m_win.calls, (QStringList{"course " + Hex(1) + " " + Hex(51)}));
        // Clicks on the description reach the row.
        Release(row->descLabel(), Qt::LeftButton);
        QCOMPARE(m_win.calls.size(), 2);
        // A disabled widget drops mouse events, so the call count stays at 2. SidePanel disables
        // the library while a course is open and relies on this.
        row->setEnabled(false);
        Release(row, Qt::LeftButton);
        QCOMPARE(m_win.calls.size(), 2);
    }

    // A real click, through the window and the kinetic scroll area, opens the course.
    void libraryClickThroughScroller() {
        // Thirty rows give the scroll area something to scroll in a panel 400 high. The last one
        // added has the highest time and is on top: course 30 with course id 80.
        for (int i = 1; i <= 30; ++i)
            AddRow(i, Info(QStringLiteral("Course %1").arg(i)), "/x", i);
        SidePanel side(&m_win);
        side.resize(350, 400);
        side.show();
        QVERIFY(QTest::qWaitForWindowExposed(&side));
        LibraryRow* row = Rows(side.library())[0];
        // The click lands on the label, so it has to travel through the scroller and from the
        // label up to the row.
        QTest::mouseClick(row->nameLabel(), Qt::LeftButton, Qt::NoModifier, QPoint(10, 5));
        // The scroller may hold the press back until it knows that no drag follows, so the call
        // can come later than the click.
        QTRY_COMPARE(m_win.calls, QStringList{"course " + Hex(30) + " " + Hex(80)});
    }

    void libraryMenu() {
        AddRow(1, Info("One"), "/x/1", 1);
        LibraryPage page(&m_win);
        QVERIFY(page.Reload());
        LibraryRow* row = Rows(&page)[0];
        // The comparison covers texts and order, and Entries() frees the menu.
        QCOMPARE(Entries(row->BuildMenu()),
                 (QStringList{"Support Page", "Download Page", "Show Storage Location",
                              "Change Storage Location", "Delete Files", "Delete Course"}));
        m_platform.opened.clear();
        row->SupportPage();
        row->DownloadPage();
        // Both pages sit under the list id. The support page adds the course id as a path part,
        // the download page carries it after "/#".
        const QString base = "https://" + siteBase + "/" + Hex(1) + "/";
        QCOMPARE(m_platform.opened.value(0).toString(), base + Hex(51));
        QVERIFY(m_platform.opened.value(1).toString().startsWith(base));
        QVERIFY(m_platform.opened.value(1).toString().endsWith("/#" + Hex(51)));

        // A folder the desktop cannot open is shown with a "Copy" button; so is
        // a folder that does not exist, which the desktop would "open" anyway.
        for (bool openWorks : {false, true}) {
            // Both answers of the desktop lead to the same dialog here, since "/x/1" does not
            // exist.
            m_platform.openWorks = openWorks;
            m_platform.opened.clear();
            row->ShowStorage();
            QCOMPARE(DialogText(), QStringLiteral("<div>/x/1</div>"));
            QVERIFY(PressDialogButton("Copy"));
            QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("/x/1"));
        }
        // With the missing folder the platform was not even asked, or the address would have been
        // noted.
        QVERIFY(m_platform.opened.isEmpty());
        // An existing folder goes to the desktop.
        QSqlQuery(QSqlDatabase::database()).exec("UPDATE courses SET path = '" + m_dir.path() + "'");
        // The table was changed behind the page's back and a row keeps the path it was built with,
        // so the list is read again and the row fetched anew.
        QVERIFY(page.Reload());
        Rows(&page)[0]->ShowStorage();
        QCOMPARE(m_platform.opened, QList<QUrl>{QUrl::fromLocalFile(m_dir.path())});
        QVERIFY(DialogText().isEmpty());
    }

    void deleteCourseKeepsFolder() {
        const QString folder = m_dir.filePath("keep");
        QVERIFY(QDir().mkpath(folder));
        AddRow(1, Info("Gone"), folder, 2);
        AddRow(2, Info("Stays"), "/x/2", 1);
        // The panel fills its library when it is built, so the courses have to be in the table
        // before this line.
        SidePanel side(&m_win);
        QCOMPARE(Rows(side.library()).size(), 2);
        LibraryRow* row = Rows(side.library())[0];

        row->AskDeleteCourse();
        QVERIFY(DialogText().contains("gone"));
        QVERIFY(PressDialogButton("Cancel"));
        QCOMPARE(CountRows(), 2);

        // wait() counts only signals that arrive after it has been called. Changed therefore has
        // to come from the event loop, once the click has returned, and not from inside the row's
        // own handler.
        QSignalSpy changed(side.library(), &LibraryPage::Changed);
        row->AskDeleteCourse();
        QVERIFY(PressDialogButton("Delete Course"));
        QVERIFY(changed.wait(1000));
        QCOMPARE(CountRows(), 1);
        // Deleting the course takes away the table row; the files stay where the user keeps them.
        QVERIFY(QDir(folder).exists());
        // The list is rebuilt in its own time, so this polls instead of looking once.
        QTRY_COMPARE(Rows(side.library()).size(), 1);
        QCOMPARE(Rows(side.library())[0]->nameKey(), QStringLiteral("stays"));
    }

    // "Delete Files" takes the course's own files (its media files by item id,
    // both variants, and the pictures it names) and a folder only when that leaves
    // it empty: a course kept in a folder of the user's (Documents, say, with a
    // "data" folder of its own) leaves the user's files alone.
    void deleteFilesKeepsRow_data() {
        // Files that are not the course's. Among them is one with the media suffix and an id, 99,
        // that the course data does not hold: the suffix alone must not be enough to delete it.
        QTest::addColumn<QStringList>("others");
        QTest::newRow("own folder") << QStringList{};
        QTest::newRow("shared folder") << QStringList{"notes.txt", "5ee7a1d0c0ffee0000000099.velo",
                                                      "data/thesis.odt", "data/photos/2019.jpg"};
    }
    void deleteFilesKeepsRow() {
        QFETCH(QStringList, others);
        const QString folder = m_dir.filePath("course1");
        // The temporary folder lives for the whole run, so the files of the previous data row are
        // cleared first.
        QDir(folder).removeRecursively();
        QVERIFY(QDir().mkpath(folder + "/data/photos"));
        // In the first row the user's subfolder must be absent, because "data" and the course
        // folder go only when nothing is left in them.
        if (others.isEmpty()) QVERIFY(QDir(folder + "/data/photos").removeRecursively());
        const auto touch = [](const QString& path) {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("x");
        };
        // These follow from the data below: "vid" has id 1 and "aud" id 2, as the segment takes
        // none. "cover.png" is named by the course, "poster.png" by the video. There is no low
        // variant for id 2, so a missing file must not stop the rest.
        const QStringList own = {Hex(1) + ".velo", Hex(1) + "L.velo", Hex(2) + ".velo", "data/cover.png",
                                 "data/poster.png"};
        for (const QString& name : own + others)
            touch(folder + "/" + name);
        AddRow(1, QJsonDocument(QJsonObject{{"name", "One"}, {"img", "cover.png"}}).toJson(), folder, 1);
        QSqlQuery q(QSqlDatabase::database());
        // No condition is needed, since the table holds this one course.
        q.prepare("UPDATE courses SET data = ?");
        q.addBindValue(
            QJsonDocument(Data({"vid:img=poster.png", "seg", "aud", "txt"})).toJson(QJsonDocument::Compact));
        QVERIFY(q.exec());
        LibraryPage page(&m_win);
        QVERIFY(page.Reload());
        Rows(&page)[0]->AskDeleteFiles();
        QVERIFY(DialogText().contains("one"));
        QVERIFY(PressDialogButton("Delete Files"));
        for (const QString& name : own)
            QVERIFY2(!QFile::exists(folder + "/" + name), qPrintable(name));
        // Each media file is released (from the download queue) before it goes.
        QCOMPARE(m_win.released, QStringList(own.mid(0, 3)));
        for (const QString& name : others)
            QVERIFY2(QFile::exists(folder + "/" + name), qPrintable(name));
        // One file of the user's is enough to keep the folder; without any it has to be gone.
        QCOMPARE(QDir(folder).exists(), !others.isEmpty());
        QCOMPARE(CountRows(), 1);
    }

    // Course pictures are files the server chose: one that announces a picture of
    // gigabytes in its header, or weighs more than any course picture, is refused
    // before anything is decoded, like an unreadable one.
    void picturesWithinBounds_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("shown");
        // A small valid picture, which also supplies bytes for the oversized rows.
        QImage small(64, 48, QImage::Format_RGB32);
        small.fill(Qt::red);
        QByteArray png;
        QBuffer buffer(&png);
        QVERIFY(buffer.open(QIODevice::WriteOnly) && small.save(&buffer, "PNG"));
        QTest::newRow("a picture") << png << true;
        // The header alone asks for 100000 x 100000 x 3 bytes, about 30 GB, while the file is
        // tiny. Only a check of the announced size before decoding can refuse it cheaply.
        QTest::newRow("100000 x 100000 announced") << QByteArray("P6\n100000 100000\n255\n") + png << false;
        // Here the pixels are really there, 9000 x 16 x 3 = 432000 bytes, so neither weight nor a
        // broken file is the reason; the width of 9000 is.
        QTest::newRow("9000 x 16 announced") << QByteArray("P6\n9000 16\n255\n") + QByteArray(9000 * 16 * 3, 'x')
                                            << false;
        // The zeros follow a complete picture, which a decoder could still read, so this row tests
        // the weight of the file alone.
        QTest::newRow("9 MiB") << png + QByteArray(9 * 1024 * 1024, '\0') << false;
        QTest::newRow("not a picture") << QByteArray("<svg") << false;
    }
    void picturesWithinBounds() {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, shown);
        const QString path = m_dir.filePath("picture");
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size());
        // Closing writes out what is still buffered; the file is read by its path next.
        f.close();
        QCOMPARE(!PictureFile::Read(path).isNull(), shown);
        // The widget has to agree with PictureFile::Read(): a refused file leaves it without a
        // pixmap.
        FittedPicture label(path);
        QCOMPARE(label.pixmap(Qt::ReturnByValue).isNull(), !shown);
    }

    // "Delete Files" removes a whole folder: only a course's own folder.
    void deletableFolder_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("allowed");
        QTest::newRow("empty") << "" << false;
        QTest::newRow("blank") << "  " << false;
        QTest::newRow("relative") << "course" << false;
        QTest::newRow("root") << "/" << false;
        // Cleaned up, this path is "/", so the check cannot work on the text as written.
        QTest::newRow("root dotted") << "/tmp/.." << false;
        QTest::newRow("home") << QDir::homePath() << false;
        QTest::newRow("home slash") << QDir::homePath() + "/" << false;
        // Deleting the parent would take the home folder with it, so folders above it are refused
        // as well.
        QTest::newRow("above home") << QFileInfo(QDir::homePath()).absolutePath() << false;
        QTest::newRow("under home") << QDir::homePath() + "/Videos/Tarsilo/abc" << true;
        // The answer depends on the place and not on whether the folder exists.
        QTest::newRow("missing folder") << "/nonexistent/course" << true;
    }
    void deletableFolder() {
        QFETCH(QString, path);
        QFETCH(bool, allowed);
        QCOMPARE(LibraryRow::IsDeletableFolder(path), allowed);
    }

    void changeStorageRefusesSharedFolders() {
        AddRow(1, Info("One"), "/x/1", 1);
        LibraryPage page(&m_win);
        QVERIFY(page.Reload());
        LibraryRow* row = Rows(&page)[0];
        for (const QString& bad : {QStringLiteral("/"), QDir::homePath()}) {
            // The refusal is both returned and shown, and the dialog is closed here so that the
            // next round does not read the old one.
            QVERIFY(!row->SetStorage(bad));
            QVERIFY(DialogText().contains("Bad Folder"));
            QVERIFY(PressDialogButton("Close"));
        }
        // Two places hold the path, the row and the table. The row is checked after the refusals,
        // the table after the accepted change.
        QCOMPARE(row->path(), QStringLiteral("/x/1"));
        QVERIFY(row->SetStorage("/x/2"));
        QSqlQuery q(QSqlDatabase::database());
        QVERIFY(q.exec("SELECT path FROM courses") && q.next());
        QCOMPARE(q.value(0).toString(), QStringLiteral("/x/2"));
    }

    void deleteFilesRefusesEmptyPath() {
        // An empty path would name the working folder.
        const QString cwd = QDir::currentPath();
        // The working folder is moved to a throwaway one with a marker file, so a delete that did
        // follow the empty path would hit nothing else and would be noticed.
        const QString work = m_dir.filePath("work");
        QVERIFY(QDir().mkpath(work));
        QFile marker(work + "/keep.txt");
        QVERIFY(marker.open(QIODevice::WriteOnly));
        marker.close();
        QDir::setCurrent(work);
        AddRow(1, Info("Empty"), "", 1);
        LibraryPage page(&m_win);
        QVERIFY(page.Reload());
        // Called directly, without the question that AskDeleteFiles() puts first, so the refusal
        // has to be in the deleting step itself.
        QVERIFY(!Rows(&page)[0]->DeleteFiles());
        // Restored before the last checks, because a failing one leaves the function and the later
        // tests would run in the wrong folder.
        QDir::setCurrent(cwd);
        QVERIFY(QFile::exists(work + "/keep.txt"));
        QVERIFY(DialogText().contains("Not Deleted"));
        QVERIFY(PressDialogButton("Close"));
    }

    // --- adding a course ---

    void parseLink_data() {
        QTest::addColumn<QString>("link");
        QTest::addColumn<bool>("ok");
        const QString site = QString::fromLatin1(BrandConfig::siteHost);
        // The first id has capital letters. The parsed bytes have to equal those of the lower-case
        // form.
        const QString a = "5EE7a1d0c0ffee0000000011", b = "5ee7a1d0c0ffee0000000061";
        QTest::newRow("support page") << QString("https://%1/en/%2/%3").arg(site, a, b) << true;
        // The ids may be spread over path and fragment: here the second stands after "#".
        QTest::newRow("download page") << QString("https://%1/fa/%2/download/#%3").arg(site, a, b) << true;
        const QString bare = QString(site).remove(QRegularExpression("^www\\."));
        QTest::newRow("without www, spaces") << QString("  https://%1/%2/%3/  ").arg(bare, a, b) << true;
        QTest::newRow("with www") << QString("https://www.%1/%2/%3").arg(bare, a, b) << true;
        QTest::newRow("other site") << QString("https://example.org/en/%1/%2").arg(a, b) << false;
        QTest::newRow("one id") << QString("https://%1/en/%2").arg(site, a) << false;
        // "%3" appears twice, so the link holds three ids and it is no longer clear which two are
        // meant.
        QTest::newRow("three ids") << QString("https://%1/%2/%3/%3").arg(site, a, b) << false;
        QTest::newRow("short id") << QString("https://%1/%2/%3").arg(site, a, b.left(23)) << false;
        QTest::newRow("not a link") << "hello" << false;
        QTest::newRow("file scheme") << QString("file:///%1/%2").arg(a, b) << false;
    }
    void parseLink() {
        QFETCH(QString, link);
        QFETCH(bool, ok);
        QByteArray lid, cid;
        // The two outputs are looked at only when parsing succeeded; after a refusal nothing is
        // expected of them.
        QCOMPARE(AddCourseForm::ParseLink(link, &lid, &cid), ok);
        if (ok) {
            QCOMPARE(lid.toHex(), QByteArray("5ee7a1d0c0ffee0000000011"));
            QCOMPARE(cid.toHex(), QByteArray("5ee7a1d0c0ffee0000000061"));
        }
    }

    void addCourseDialog_data() {
        QTest::addColumn<QString>("link");
        QTest::addColumn<QString>("lid");
        QTest::addColumn<QString>("cid");
        QTest::addColumn<QString>("folder"); // "-": a new folder in the test's temporary folder
        QTest::addColumn<int>("result");
        const QString site = QString::fromLatin1(BrandConfig::siteHost);
        QTest::newRow("link") << QString("https://%1/en/%2/%3").arg(site, Hex(1), Hex(51)) << ""
                              << ""
                              << "-" << int(AddCourseForm::Ok);
        QTest::newRow("ids") << "" << Hex(1) << Hex(51) << "-" << int(AddCourseForm::Ok);
        QTest::newRow("nothing") << ""
                                 << ""
                                 << ""
                                 << "-" << int(AddCourseForm::NoCourse);
        QTest::newRow("bad link") << "https://example.org/x"
                                  << ""
                                  << ""
                                  << "-" << int(AddCourseForm::BadLink);
        QTest::newRow("bad id") << "" << Hex(1) << "12345"
                                << "-" << int(AddCourseForm::BadIds);
        QTest::newRow("home folder") << "" << Hex(1) << Hex(51) << QDir::homePath()
                                     << int(AddCourseForm::BadFolder);
        QTest::newRow("empty folder") << "" << Hex(1) << Hex(51) << "" << int(AddCourseForm::BadFolder);
        // No folder can be created under /proc, so this path passes the rules for course folders
        // and fails at the creation. That separates FolderFailed from BadFolder.
        QTest::newRow("unwritable") << "" << Hex(1) << Hex(51) << "/proc/tarsilo"
                                    << int(AddCourseForm::FolderFailed);
    }
    void addCourseDialog() {
        QFETCH(QString, link);
        QFETCH(QString, lid);
        QFETCH(QString, cid);
        QFETCH(QString, folder);
        QFETCH(int, result);
        SidePanel side(&m_win);
        side.show();
        side.library()->addButton()->click();
        // The form is looked for in the panel's window first and then in the other top-level
        // widgets, so the test does not depend on which window it was put in.
        auto* body = side.window()->findChild<AddCourseForm*>();
        if (!body)
            for (QWidget* w : QApplication::topLevelWidgets())
                if (!body) body = w->findChild<AddCourseForm*>();
        QVERIFY(body);
        body->linkField()->setText(link);
        body->lidField()->setText(lid);
        body->cidField()->setText(cid);
        // The default folder follows the course id, under the videos folder.
        if (result == AddCourseForm::Ok) {
            // Both accepted rows name course 51, one through the link and one through the id
            // fields, so either way of entry has to fill in the default folder.
            QCOMPARE(body->folderField()->text(), AddCourseForm::DefaultFolder(Id(51)));
            QCOMPARE(body->folderField()->text(),
                     QStandardPaths::writableLocation(QStandardPaths::MoviesLocation) + "/" +
                         QCoreApplication::applicationName() + "/" + Hex(51));
        }
        // The row's tag names the folder, with spaces turned into underscores, so two rows do not
        // meet in one folder.
        const QString target = m_dir.filePath("added/" + QString(QTest::currentDataTag()).replace(' ', '_'));
        body->folderField()->setText(folder == "-" ? target : folder);
        const qint64 before = QDateTime::currentMSecsSinceEpoch();
        QSignalSpy added(body, &AddCourseForm::Added);
        QSignalSpy changed(side.library(), &LibraryPage::Changed);
        // Follows the form without owning it: after a refusal it must still be there for the user
        // to correct the entry, while after success it may delete itself.
        QPointer<AddCourseForm> alive(body);
        body->addButton()->click();
        if (result != AddCourseForm::Ok) {
            QVERIFY(alive);
            QVERIFY(!body->errorLabel()->isHidden());
            QCOMPARE(body->errorLabel()->text(), body->Message(AddCourseForm::Result(result)));
            QVERIFY(!body->errorLabel()->text().isEmpty());
            QCOMPARE(added.count(), 0);
            // A refusal must leave the table empty, including the case where the folder could not
            // be created.
            QCOMPARE(CountRows(), 0);
            body->window()->close();
            return;
        }
        QCOMPARE(added.count(), 1);
        QCOMPARE(changed.count(), 1);
        QSqlQuery q(QSqlDatabase::database());
        QVERIFY(q.exec("SELECT lid, cid, info, path, last, sync, data FROM courses"));
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toByteArray(), Id(1));
        QCOMPARE(q.value(1).toByteArray(), Id(51));
        QCOMPARE(q.value(2).toByteArray(), QByteArray("{}"));
        QCOMPARE(q.value(3).toString(), target);
        // "last" is the time of adding, so it lies between the moment before the click and now.
        QVERIFY(q.value(4).toLongLong() >= before &&
                q.value(4).toLongLong() <= QDateTime::currentMSecsSinceEpoch());
        // Sync 0 marks a course without a stamp from the server, and the empty object above is its
        // description until the first refresh.
        QCOMPARE(q.value(5).toLongLong(), 0);
        QVERIFY(QDir(target).exists());
        // The library lists the new course.
        QTRY_COMPARE(Rows(side.library()).size(), 1);
        QCOMPARE(Rows(side.library())[0]->cid(), Id(51));

        // The same course again is refused and keeps its row as it was.
        QVERIFY(q.exec("UPDATE courses SET info = '{\"name\":\"Kept\"}'"));
        // Called without the dialog and with another folder. A REPLACE, as AddRow() does it, would
        // overwrite the name "Kept", so the store has to notice the existing course.
        QCOMPARE(AddCourseForm::Store(Id(1), Id(51), m_dir.filePath("other")), AddCourseForm::Exists);
        QVERIFY(q.exec("SELECT info, path FROM courses"));
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toString(), QStringLiteral("{\"name\":\"Kept\"}"));
        QCOMPARE(CountRows(), 1);
    }

    // --- course page ---

    void numberingSegmentsGates() {
        CoursePage page(&m_win);
        page.Load(m_dir.path(), QJsonObject{{"name", "Course"}},
                  Data({"vid:name=Intro:time=45999", "seg:name=A", "vid", "exm:preq=1:name=Quiz", "odd",
                        "txt:time=12", "seg:name=B", "vid:time=3930000", "seg:name=Empty"}),
                  {});
        QCOMPARE(page.title()->text(), QStringLiteral("Course"));
        const auto& rows = page.rows();
        // Nine entries give five rows: three are segments, and "odd" is a type without a row.
        QCOMPARE(rows.size(), 5);
        QStringList names, times;
        for (ContentRow* r : rows) {
            names << r->nameLabel()->text();
            // A row without a time has no time label at all, which the list shows as "-".
            times << (r->timeLabel() ? r->timeLabel()->text() : QString("-"));
        }
        // Segments take no number, but the unknown entry does: Intro 1, the video 2, Quiz 3, "odd"
        // 4, so the text is 5 and the last video 6.
        QCOMPARE(names,
                 (QStringList{"\u200E1. Intro", "\u200E2. ", "\u200E3. Quiz", "\u200E5. ", "\u200E6. "}));
        // Media times are in milliseconds and rounded down: 45999 gives 0:45, and 3930000 is 3930
        // seconds, 1:05:30. The text's 12 counts minutes and gives 12:00.
        QCOMPARE(times, (QStringList{"0:45", "-", "-", "12:00", "1:05:30"}));
        QCOMPARE(page.segments().size(), 3);
        // The first row sits directly in the list; the others in their segments.
        QCOMPARE(rows[0]->parentWidget(), page.content());
        QCOMPARE(rows[0]->segment(), nullptr);
        QCOMPARE(rows[1]->segment(), page.segments()[0]);
        QCOMPARE(rows[4]->segment(), page.segments()[1]);
        QCOMPARE(rows[4]->parentWidget(), page.segments()[1]->body());
        QVERIFY(page.segments()[2]->bodyLayout()->isEmpty());
        // The exam gates the rows after it, across the segment boundary.
        QCOMPARE(rows[1]->gate(), nullptr);
        QCOMPARE(rows[2]->gate(), nullptr);
        QCOMPARE(rows[3]->gate(), rows[2]);
        QCOMPARE(rows[4]->gate(), rows[2]);
        QVERIFY(qobject_cast<MediaRow*>(rows[0]) && qobject_cast<ExamRow*>(rows[2]) &&
                qobject_cast<TextRow*>(rows[3]));
        // The user record was empty, so the exam counts as not passed.
        QVERIFY(!static_cast<ExamRow*>(rows[2])->passed());
        // Segments start collapsed with the "ub" arrow.
        for (SegmentView* s : page.segments()) {
            QVERIFY(s->body()->isHidden());
            // Pixmaps are compared as images, since two pixmaps with the same content need not be
            // the same object.
            QCOMPARE(s->head()->arrow()->pixmap(Qt::ReturnByValue).toImage(), m_win.icons["ub"].toImage());
        }
        QCOMPARE(rows[0]->iconLabel()->pixmap(Qt::ReturnByValue).toImage(), m_win.icons["vid"].toImage());

        // The passed flag comes from the user record; a new load replaces the list.
        page.Load(m_dir.path(), {}, Data({"exm:preq=1", "vid"}), QJsonObject{{"exams", QJsonArray{Hex(1)}}});
        // The exam is the first item and so has id 1, the one listed in the user record.
        QCOMPARE(page.rows().size(), 2);
        QVERIFY(static_cast<ExamRow*>(page.rows()[0])->passed());
        QVERIFY(page.segments().isEmpty());
    }

    void rowOpensOnLeftRelease() {
        CoursePage page(&m_win);
        page.Load(m_dir.path(), {}, Data({"seg", "vid", "txt", "exm"}), {});
        // The segment entry makes no row, so three rows are released and have to arrive in list
        // order.
        for (ContentRow* r : page.rows())
            Release(r, Qt::LeftButton);
        QCOMPARE(m_win.opened, page.rows());
        // The right button belongs to the menu, so the count of opened rows stays at 3.
        Release(page.rows()[1], Qt::RightButton);
        QCOMPARE(m_win.opened.size(), 3);
    }

    void segmentToggleAndSelection() {
        CoursePage page(&m_win);
        page.Load(m_dir.path(), {},
                  Data({"seg:name=A", "vid:desc=<p>About</p>", "txt:desc=<p> <img src=x></p>", "seg:name=B",
                        "vid"}),
                  {});
        SegmentView* a = page.segments()[0];
        SegmentView* b = page.segments()[1];
        ContentRow* row = page.rows()[0];

        // The head toggles on release, and the arrow changes from "ub" to "db" along with the
        // body.
        Release(a->head(), Qt::LeftButton);
        QVERIFY(a->expanded() && !a->body()->isHidden());
        QCOMPARE(a->head()->arrow()->pixmap(Qt::ReturnByValue).toImage(), m_win.icons["db"].toImage());
        Release(a->head(), Qt::LeftButton);
        QVERIFY(!a->expanded() && a->body()->isHidden());

        // Selecting a row in the collapsed segment expands it and locks its head.
        QVERIFY(!row->descLabel() || row->descLabel()->isHidden());
        row->SetSelected(true);
        QVERIFY(a->expanded() && !a->body()->isHidden());
        // The selected row has to stay in view, so the head refuses clicks and shows this with a
        // faded arrow.
        QVERIFY(!a->head()->clickable());
        QCOMPARE(a->head()->arrowEffect()->opacity(), 0.3);
        QCOMPARE(row->styleSheet(), ContentRow::SelectedStyle());
        QVERIFY(row->styleSheet().contains(BrandConfig::palette::rowActive));
        QVERIFY(!row->descLabel()->isHidden());
        Release(a->head(), Qt::LeftButton);
        QVERIFY(a->expanded());
        // The lock holds for the segment of the selected row; the other one can still be opened
        // and closed.
        QVERIFY(b->head()->clickable());

        // Deselecting unlocks the head and hides the description but leaves the segment open,
        // since the user may want to go on from there.
        row->SetSelected(false);
        QVERIFY(a->head()->clickable());
        QCOMPARE(a->head()->arrowEffect()->opacity(), 0.999);
        QVERIFY(a->expanded());
        QVERIFY(row->styleSheet().isEmpty());
        QVERIFY(row->descLabel()->isHidden());
        Release(a->head(), Qt::LeftButton);
        QVERIFY(!a->expanded());

        // A description without text shows nothing.
        page.rows()[1]->SetSelected(true);
        QVERIFY(!page.rows()[1]->descLabel());
    }

    // Course, segment and item descriptions that name local files read
    // nothing of them wherever they are shown: the library row and its text
    // for assistive technology, the segment, the selected item.
    void hostileDescriptions() {
        // Large enough that a single full read stands out from what the process reads for fonts,
        // icons and the database.
        constexpr qint64 kBait = 32 * 1024 * 1024;
        const QString bait = m_dir.filePath("bait.css");
        QFile file(bait);
        QVERIFY(file.open(QIODevice::WriteOnly) && file.resize(kBait));
        file.close();
        // Names the local file in several ways that rich text can refer to one: a linked and an
        // imported style sheet, images with and without a scheme, and a table background. Another
        // image points at a device that has no end.
        const QString desc =
            QStringLiteral("<html><head><link rel=\"stylesheet\" type=\"text/css\" href=\"%1\"></head><body>"
                           "<style>@import url(\"%1\");</style><p>About<img src=\"%1\"><img src=\"file://%1\">"
                           "<img src=\"/dev/zero\"></p><table background=\"%1\"><tr><td>x</td></tr></table>"
                           "</body></html>")
                .arg(bait);
        // Names are text: shown, and tipped, as written.
        const QString name = QStringLiteral("<img src=\"%1\">").arg(bait);
        const QJsonArray data{QJsonObject{{"type", "seg"}, {"stat", 1}, {"name", name}, {"desc", desc}},
                              QJsonObject{{"type", "vid"},
                                          {"stat", 1},
                                          {"_id", Hex(1)},
                                          {"cdn", QJsonArray{1, 0}},
                                          {"name", name},
                                          {"desc", desc}}};
        // Counting starts after the file has been made. A negative value would mean that the
        // counter cannot be read and the test would prove nothing.
        const qint64 before = BytesRead();
        QVERIFY(before >= 0);
        AddRow(1, Info(name, desc), m_dir.path(), 1);
        SidePanel side(&m_win);
        side.resize(350, 500);
        LibraryRow* row = Rows(side.library())[0];
        QVERIFY(row->accessibleDescription().startsWith("About"));
        // Sizing and grabbing force layout and painting, the points at which a document would load
        // its images.
        row->descLabel()->resize(300, row->descLabel()->heightForWidth(300));
        row->grab();
        CoursePage* course = side.coursePage();
        course->Load(m_dir.path(), {}, data, {});
        course->rows()[0]->SetSelected(true);
        course->resize(350, 500);
        course->grab();
        // A tooltip shows its text as rich text when it looks like markup, and these names do. The
        // tips are shown for real, so a name that was not escaped would load its image here.
        for (QLabel* label : {row->nameLabel(), course->segments()[0]->head()->nameLabel(),
                              course->rows()[0]->nameLabel()}) {
            QToolTip::showText(QPoint(10, 10), label->toolTip(), label);
            QVERIFY(QToolTip::isVisible());
            QCOMPARE(QToolTip::text(), label->toolTip());
            QToolTip::hideText();
        }
        const qint64 read = BytesRead() - before;
        // The limit is 32 / 8 = 4 MiB: one full read of the file goes far beyond it, while the
        // program's own reading fits below.
        QVERIFY2(read < kBait / 8, qPrintable(QStringLiteral("%1 bytes read").arg(read)));
    }

    // A description looks as QLabel shows the same rich text, in the
    // selected row's colours and with its links in the link colour, wrapped
    // at the same width.
    void descriptionLooksAsALabel() {
        const QString desc = "<p>About <b>it</b>: <a href=\"https://x.example/\">a link</a> and a line long enough "
                             "to wrap at least once in the panel.</p>";
        CoursePage page(&m_win);
        page.resize(350, 600);
        page.Load(m_dir.path(), {},
                  QJsonArray{QJsonObject{{"type", "vid"}, {"stat", 1}, {"_id", Hex(1)}, {"cdn", QJsonArray{1, 0}},
                                         {"desc", desc}}},
                  {});
        ContentRow* row = page.rows()[0];
        row->SetSelected(true);
        DescriptionLabel* shown = row->descLabel();
        // As a child of the row and with the same object name, the reference falls under the same
        // style sheet rules as the real label.
        QLabel reference(row);
        reference.setObjectName("desc");
        reference.setWordWrap(true);
        reference.setContentsMargins(shown->contentsMargins());
        reference.setText(shown->html());
        // The style sheet sets font and colours when a widget is polished, so both labels are
        // polished before their heights are compared.
        reference.ensurePolished();
        shown->ensurePolished();
        // The page is not shown, so the layout is run by hand to give the label its width; the
        // check below makes sure that it did.
        row->layout()->activate();
        QVERIFY(shown->width() > 100);
        QCOMPARE(shown->height(), reference.heightForWidth(shown->width()));
        reference.resize(shown->size());
        // Compared pixel by pixel, which covers colours, link colour and line breaks in one step.
        QCOMPARE(shown->grab().toImage(), reference.grab().toImage());
    }

    // A link in an item's or a segment's description opens, through the
    // platform layer, only when a course may open it.
    void descriptionLinks_data() {
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("opens");
        QTest::newRow("https") << "https://x.example/a" << true;
        QTest::newRow("mailto") << "mailto:someone@x.example" << true;
        QTest::newRow("local file") << "file:///etc/hostname" << false;
        QTest::newRow("share") << "smb://host/share" << false;
        // A plain mail address may open, but "attach" could make the mail program add a local
        // file, so the parameters matter as well as the scheme.
        QTest::newRow("mailto with an attachment") << "mailto:a@x.example?attach=/etc/passwd" << false;
        QTest::newRow("custom handler") << "x-handler:run" << false;
    }
    void descriptionLinks() {
        QFETCH(QString, url);
        QFETCH(bool, opens);
        // Repeated words make the link wide enough for a click near the left edge to hit it.
        const QString desc = "<a href=\"" + url + "\">link link link link</a>";
        CoursePage page(&m_win);
        page.Load(m_dir.path(), {},
                  QJsonArray{QJsonObject{{"type", "seg"}, {"stat", 1}, {"name", "A"}, {"desc", desc}},
                             QJsonObject{{"type", "vid"}, {"stat", 1}, {"_id", Hex(1)}, {"cdn", QJsonArray{1, 0}}, {"desc", desc}}},
                  {});
        // Selecting makes the item's description and opens the segment, so both labels below
        // exist.
        page.rows()[0]->SetSelected(true);
        m_platform.opened.clear();
        for (QLabel* label : {static_cast<QLabel*>(page.rows()[0]->descLabel()),
                              static_cast<QLabel*>(page.segments()[0]->body()->findChild<DescriptionLabel*>())}) {
            QVERIFY(label);
            label->resize(300, label->heightForWidth(300));
            // Eight pixels in from the left and halfway down, which is on the text as long as it
            // fits on one line of the 300 given to it.
            const QPoint on(label->contentsRect().left() + 8, label->contentsRect().center().y());
            QTest::mouseClick(label, Qt::LeftButton, {}, on);
        }
        // An address that may open is noted twice, once for each label; a refused one must not
        // reach the platform at all.
        QCOMPARE(m_platform.opened, opens ? (QList<QUrl>{QUrl(url), QUrl(url)}) : QList<QUrl>{});
    }

    void courseSearch_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("segments"); // shown flags of A, B
        QTest::addColumn<QString>("rows");     // shown flags of the four rows
        // The row flags stand for Intro, Two, Three and Loose in that order: "drums" is in the
        // description of Three, hence 0010. A segment is shown for a match of its own or of a row
        // in it.
        QTest::newRow("empty") << ""
                               << "11"
                               << "1111";
        QTest::newRow("row in A") << "intro"
                                  << "10"
                                  << "1000";
        QTest::newRow("row description in B") << "drums"
                                              << "01"
                                              << "0010";
        // A match on the segment's own name shows the segment without its rows.
        QTest::newRow("segment name, no row") << "Basics"
                                              << "10"
                                              << "0000";
        // Segment names are compared as written, so the lower-case text does not find "Basics",
        // unlike the item texts in the rows above.
        QTest::newRow("segment name is not lower-cased") << "basics"
                                                         << "00"
                                                         << "0000";
        QTest::newRow("segment description") << "Chapter"
                                             << "01"
                                             << "0000";
        QTest::newRow("nothing") << "zzz"
                                 << "00"
                                 << "0000";
        QTest::newRow("direct row") << "loose"
                                    << "00"
                                    << "0001";
    }
    void courseSearch() {
        QFETCH(QString, text);
        QFETCH(QString, segments);
        QFETCH(QString, rows);
        CoursePage page(&m_win);
        page.Load(m_dir.path(), {},
                  Data({"txt:name=Loose", "seg:name=Basics", "vid:name=Intro", "vid:name=Two",
                        "seg:name=More:desc=Chapter", "vid:name=Three:desc=Play Drums"}),
                  {});
        // List order: the direct row first, then A's two rows, then B's.
        QVector<ContentRow*> ordered = {page.rows()[1], page.rows()[2], page.rows()[3], page.rows()[0]};
        page.Search(text);
        QString gotSegments, gotRows;
        // isHidden() tells what the search decided. isVisible() would be false throughout, since
        // the page itself is not shown.
        for (SegmentView* s : page.segments())
            gotSegments += s->isHidden() ? '0' : '1';
        for (ContentRow* r : ordered)
            gotRows += r->isHidden() ? '0' : '1';
        QCOMPARE(gotSegments, segments);
        QCOMPARE(gotRows, rows);
        // The segments stay collapsed; a match waits inside the closed body.
        for (SegmentView* s : page.segments())
            QVERIFY(!s->expanded() && s->body()->isHidden());
    }

    void mediaMenu_data() {
        // "size" holds the bytes of the normal and the low variant. The menu follows from the
        // chosen variant and the bytes on disk: 100 of 5000 offers both entries, 5000 of 5000 only
        // the delete.
        QTest::addColumn<bool>("vlow");
        QTest::addColumn<QString>("size");
        QTest::addColumn<QString>("file"); // "", "velo" or "Lvelo"
        QTest::addColumn<int>("bytes");
        QTest::addColumn<QStringList>("entries");
        QTest::addColumn<bool>("low");
        const QString add = "Add to Download List", del = "Delete File";
        QTest::newRow("absent") << false << "5000,3000"
                                << "" << 0 << QStringList{add} << false;
        QTest::newRow("partial") << false << "5000,3000"
                                 << "velo" << 100 << QStringList{add, del} << false;
        QTest::newRow("complete") << false << "5000,3000"
                                  << "velo" << 5000 << QStringList{del} << false;
        // The setting asks for the low variant, but its size is 0, so the choice falls back to the
        // normal one.
        QTest::newRow("vlow without low file") << true << "5000,0"
                                               << "velo" << 5000 << QStringList{del} << false;
        // The normal file is complete, yet the menu speaks of the low variant: that one is absent,
        // so it can be added and there is nothing to delete.
        QTest::newRow("vlow, low absent") << true << "5000,3000"
                                          << "velo" << 5000 << QStringList{add} << true;
        QTest::newRow("vlow, low partial") << true << "5000,3000"
                                           << "Lvelo" << 10 << QStringList{add, del} << true;
        QTest::newRow("no size") << false << "0,0"
                                 << "" << 0 << QStringList{} << false;
    }
    void mediaMenu() {
        QFETCH(bool, vlow);
        QFETCH(QString, size);
        QFETCH(QString, file);
        QFETCH(int, bytes);
        QFETCH(QStringList, entries);
        QFETCH(bool, low);
        // A folder for this row alone, as the item id is the same in every row and an older file
        // would change the menu.
        QTemporaryDir folder;
        m_settings->vlow = vlow;
        CoursePage page(&m_win);
        page.Load(folder.path(), {}, Data({"vid:name=Clip:size=" + size}), {});
        auto* media = qobject_cast<MediaRow*>(page.rows()[0]);
        QVERIFY(media);
        if (!file.isEmpty()) {
            // Written after the page was loaded, so the menu has to look at the disk when it is
            // built.
            QFile f(folder.filePath(Hex(1) + (file == "Lvelo" ? "L.velo" : ".velo")));
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(QByteArray(bytes, 'x'));
        }
        QMenu* menu = media->BuildMenu();
        QStringList got;
        for (QAction* a : menu->actions())
            got << a->text();
        QCOMPARE(got, entries);
        QCOMPARE(media->Choice().low, low);
        if (got.contains("Add to Download List")) {
            // The entry for adding comes first and the one for deleting last, which holds for a
            // menu with both as well as with one of them.
            menu->actions()[0]->trigger();
            QCOMPARE(m_win.downloads.size(), 1);
            QCOMPARE(m_win.downloads[0].first, media);
            QCOMPARE(m_win.downloads[0].second, low);
        }
        if (got.contains("Delete File")) {
            menu->actions().last()->trigger();
            QVERIFY(DialogText().contains("Clip"));
            // The first round cancels and must pass nothing to the host; the second confirms and
            // passes the row once.
            QVERIFY(PressDialogButton("Cancel"));
            QVERIFY(m_win.deleted.isEmpty());
            menu->actions().last()->trigger();
            QVERIFY(PressDialogButton("Delete File"));
            QCOMPARE(m_win.deleted, QVector<MediaRow*>{media});
        }
        delete menu;
    }

    void mediaRowFields() {
        CoursePage page(&m_win);
        QJsonArray data = Data({"aud:name=Song:size=10,0:img=p.png"});
        // Reading from the array gives a copy, so the changed object has to be put back before
        // loading.
        QJsonObject item = data[0].toObject();
        item["cdn"] = QJsonArray{4, 0};
        item["items"] = QJsonArray{QJsonObject{{"name", "Verse"}, {"time", 30}}};
        data[0] = item;
        page.Load("/courses/c", {}, data, {});
        auto* media = qobject_cast<MediaRow*>(page.rows()[0]);
        QVERIFY(media && media->audio());
        QCOMPARE(media->row().cdn[0], 4);
        QCOMPARE(media->row().img, QStringLiteral("p.png"));
        QCOMPARE(media->row().chapters.size(), 1);
        QCOMPARE(media->row().chapters[0].time, 30);
        QCOMPARE(media->folder(), QStringLiteral("/courses/c"));
        // The path is the folder, the id and ".velo". It is put together without the file or the
        // folder having to exist.
        QCOMPARE(media->FilePath(), "/courses/c/" + Hex(1) + ".velo");
        QCOMPARE(media->id(), Id(1));
    }

    void textPageImages() {
        CoursePage page(&m_win);
        QJsonArray data = Data({"txt"});
        QJsonObject item = data[0].toObject();
        // The server's "/img/" address has to become a path in the course's "data" folder, where
        // the fetched pictures lie.
        item["text"] = "<p><img src=\"/img/a.png\"></p>";
        data[0] = item;
        page.Load("/courses/c", {}, data, {});
        auto* text = qobject_cast<TextRow*>(page.rows()[0]);
        QVERIFY(text);
        QCOMPARE(text->text(), QStringLiteral("<p><img src=\"/courses/c/data/a.png\"></p>"));
    }

    // --- panes and the side panel ---

    void delayedSearch() {
        CountingPane pane;
        pane.show();
        pane.searchButton()->click();
        // The pause of 100 ms between the keys makes a timer that was started once, and not
        // restarted, show a clearly smaller rest.
        QTest::keyClicks(pane.field(), "AbC", Qt::NoModifier, 100);
        QVERIFY(pane.timer()->isActive());
        QCOMPARE(pane.timer()->interval(), SearchPane::kSearchDelay);
        QVERIFY(pane.searches.isEmpty());
        // Every edit restarted the wait: nothing runs for well over a second
        // after the third letter, then exactly one search.
        QVERIFY(pane.timer()->remainingTime() > SearchPane::kSearchDelay - 250);
        QTest::qWait(1000);
        QVERIFY(pane.searches.isEmpty());
        QTRY_COMPARE_WITH_TIMEOUT(pane.searches.size(), 1, 3000);
        // A little longer, so that a second search following close behind the first would be
        // counted.
        QTest::qWait(200);
        QCOMPARE(pane.searches, QStringList{"abc"});
        // A programmatic change does not search.
        pane.field()->setText("x");
        QVERIFY(!pane.timer()->isActive());

        // Closing while a search waits searches once with the empty text at once.
        QTest::keyClicks(pane.field(), "y");
        QVERIFY(pane.scrollArea()->isHidden());
        pane.closeButton()->click();
        QCOMPARE(pane.searches, (QStringList{"abc", ""}));
        QVERIFY(!pane.scrollArea()->isHidden() && pane.indicator()->isHidden());
        // Waits past the full delay: a timer that closing had left running would add a third
        // search by then.
        QTest::qWait(SearchPane::kSearchDelay + 100);
        QCOMPARE(pane.searches.size(), 2);
    }

    void direction_data() {
        QTest::addColumn<bool>("ltr");
        QTest::addColumn<QString>("back");
        QTest::newRow("English") << true << "a1l";
        QTest::newRow("Farsi") << false << "a1r";
    }
    void direction() {
        QFETCH(bool, ltr);
        QFETCH(QString, back);
        // Set before the panel is built, because the pages take direction and icons from it.
        m_settings->ltr = ltr;
        AddRow(1, Info("One"), "/x/1", 1);
        SidePanel side(&m_win);
        QCOMPARE(side.layoutDirection(), ltr ? Qt::LeftToRight : Qt::RightToLeft);
        QCOMPARE(side.width(), 350);
        const QSize s(18, 18);
        // Icons have no useful comparison of their own, so both are drawn at 18 x 18 and compared
        // as images.
        QCOMPARE(side.coursePage()->backButton()->icon().pixmap(s).toImage(),
                 QIcon(":/img/" + back + ".svg").pixmap(s).toImage());
        QCOMPARE(Rows(side.library())[0]->nameLabel()->text().at(0), ltr ? QChar(0x200E) : QChar(0x200F));

        // A description that starts with a paragraph keeps its direction mark
        // inside that paragraph: its first line holds text, so it is exactly
        // as high as the same paragraph without a mark.
        // "About it" reads left to right in either interface.
        const QString mark = QStringLiteral("\u200E");
        AddRow(2, Info("Two", "<p>About it</p>"), "/x/2", 2);
        QVERIFY(side.library()->Reload());
        CoursePage* course = side.coursePage();
        course->Load(m_dir.path(), {}, Data({"seg:name=A", "vid:desc=<p>About it</p>"}), {});
        course->rows()[0]->SetSelected(true);
        QLabel plain;
        plain.setWordWrap(true);
        QDir().mkpath(TARSILO_BINARY_DIR "/screens");
        int n = 0;
        for (DescriptionLabel* desc : {Rows(side.library())[0]->descLabel(), course->rows()[0]->descLabel()}) {
            QVERIFY(desc);
            QVERIFY2(desc->html().contains("<p>" + mark + "About it</p>"), qPrintable(desc->html()));
            plain.setFont(desc->font());
            plain.setContentsMargins(desc->contentsMargins());
            // Without the mark this is the same paragraph; an extra line caused by a mark in front
            // of it would make the first height greater.
            plain.setText(QString(desc->html()).remove(mark));
            QCOMPARE(desc->heightForWidth(300), plain.heightForWidth(300));
            desc->resize(300, desc->heightForWidth(300));
            // Keeps a picture of each label for looking at; the names tell direction and position,
            // as in "desc-1-0.png" for the English library row.
            desc->grab().save(QString(TARSILO_BINARY_DIR "/screens/desc-%1-%2.png").arg(ltr).arg(n++));
        }
    }

    // A description takes the direction of its own first strong letter, so a
    // left-to-right one keeps its full stop at its end in a right-to-left
    // interface (and the other way round); without a letter the interface's
    // direction stands.
    void descriptionDirection_data() {
        QTest::addColumn<bool>("ltr");
        QTest::addColumn<QString>("desc");
        QTest::addColumn<QString>("mark");
        QTest::newRow("English text, Farsi interface") << false << "<p>Start here.</p>"
                                                       << "\u200E";
        // The letters inside "&nbsp;" and in the tag are not text, so they must not decide the
        // direction.
        QTest::newRow("entity first, Farsi interface") << false << "<p>&nbsp;Start here.</p>"
                                                       << "\u200E";
        QTest::newRow("Persian text, English interface") << true << "<p>از اینجا شروع کنید.</p>"
                                                         << "\u200F";
        // Digits are not strong letters, so the mark follows the interface in this row and the
        // next.
        QTest::newRow("digits, Farsi interface") << false << "<p>12.</p>"
                                                 << "\u200F";
        QTest::newRow("digits, English interface") << true << "<p>12.</p>"
                                                   << "\u200E";
    }
    void descriptionDirection() {
        QFETCH(bool, ltr);
        QFETCH(QString, desc);
        QFETCH(QString, mark);
        m_settings->ltr = ltr;
        AddRow(1, Info("One", desc), "/x/1", 1);
        SidePanel side(&m_win);
        side.resize(350, 500);
        side.show();
        QVERIFY(QTest::qWaitForWindowExposed(&side));
        CoursePage* course = side.coursePage();
        course->Load(m_dir.path(), {}, Data({"seg:name=A", "vid:desc=" + desc}), {});
        course->rows()[0]->SetSelected(true);
        for (DescriptionLabel* label : {Rows(side.library())[0]->descLabel(), course->rows()[0]->descLabel()}) {
            QVERIFY(label);
            // With the markup taken out and the ends trimmed, the mark has to be the first
            // character.
            QVERIFY2(CourseModel::PlainText(label->html()).trimmed().startsWith(mark), qPrintable(label->html()));
        }
        // The drawing is compared only for a left-to-right sentence in the mirrored interface,
        // where a wrong direction would move the full stop to the other end.
        if (ltr || !desc.contains("Start")) return;
        // As drawn: the same ink as the sentence laid out left to right.
        QLabel* shown = Rows(side.library())[0]->descLabel();
        shown->resize(300, shown->heightForWidth(300));
        QLabel reference(shown->parentWidget());
        reference.setObjectName("desc");
        reference.setWordWrap(true);
        reference.setLayoutDirection(Qt::LeftToRight);
        // The same line height as in the page; with another one the lines of a wrapped text would
        // lie at other distances.
        reference.setText("<div style='line-height: 1.1;'>" + desc + "</div>");
        reference.resize(shown->size());
        // The two may be aligned to different sides, so the cropped ink is compared and not the
        // whole picture.
        QCOMPARE(Ink(shown), Ink(&reference));
    }

    // The message dialog is mirrored with the interface: its first button is
    // on the left in English, on the right in Farsi.
    void dialogMirrored_data() {
        QTest::addColumn<bool>("ltr");
        QTest::newRow("English") << true;
        QTest::newRow("Farsi") << false;
    }
    void dialogMirrored() {
        QFETCH(bool, ltr);
        m_settings->ltr = ltr;
        auto* dialog = new MessageDialog;
        QPushButton* first = dialog->AddButton("Later");
        QPushButton* second = dialog->AddButton("Restart");
        dialog->SetText("Text", true);
        // The buttons get their places when the dialog is laid out for the screen, so their
        // positions mean nothing before this.
        QVERIFY(QTest::qWaitForWindowExposed(dialog));
        QCOMPARE(dialog->layoutDirection(), ltr ? Qt::LeftToRight : Qt::RightToLeft);
        QVERIFY(first->width() > 0 && second->width() > 0);
        // In English "Later" is to the left of "Restart" and the comparison is true; mirrored it
        // is false, which equals "ltr" again.
        QCOMPARE(first->x() < second->x(), ltr);
        // The body's text reads in the dialog's direction.
        QCOMPARE(dialog->body()->layoutDirection(), dialog->layoutDirection());
        delete dialog;
    }

    // A row's menu opens inside the window: clicked near the window's right
    // edge it flows to the left (right to left) or is pushed back (left to right).
    void menuInsideWindow_data() {
        QTest::addColumn<bool>("ltr");
        QTest::newRow("English") << true;
        QTest::newRow("Farsi") << false;
    }
    void menuInsideWindow() {
        QFETCH(bool, ltr);
        m_settings->ltr = ltr;
        AddRow(1, Info("One"), "/x/1", 1);
        SidePanel side(&m_win);
        // Without a frame the panel's own rectangle is the whole window, so it can be compared
        // with the menu's.
        side.setWindowFlags(Qt::FramelessWindowHint);
        side.setGeometry(100, 100, 350, 400);
        side.show();
        QVERIFY(QTest::qWaitForWindowExposed(&side));
        LibraryRow* row = Rows(side.library())[0];
        const QRect window(side.mapToGlobal(QPoint(0, 0)), side.size());
        // Four pixels from the right edge, so a menu that simply opened to the right would stick
        // out of the window.
        const QPoint at = window.topRight() + QPoint(-4, 30);
        row->Menu(at);
        QMenu* menu = nullptr;
        // The menu is found as the active popup, which may take a turn of the event loop to
        // appear.
        QTRY_VERIFY((menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) && menu->isVisible());
        QCOMPARE(menu->layoutDirection(), ltr ? Qt::LeftToRight : Qt::RightToLeft);
        const QRect shown = menu->geometry();
        QVERIFY2(window.contains(shown), qPrintable(QStringLiteral("%1,%2 %3x%4")
                                                        .arg(shown.x())
                                                        .arg(shown.y())
                                                        .arg(shown.width())
                                                        .arg(shown.height())));
        // right() of a QRect is the last pixel inside it, so one is added to get the edge.
        if (!ltr) QCOMPARE(shown.right() + 1, at.x()); // it flows to the left of the point
        // There is room below the point, so the top stays at the clicked height.
        QCOMPARE(shown.top(), at.y());
        menu->close();
    }

    // Where a menu opens, kept inside the area.
    void menuPlace_data() {
        QTest::addColumn<QPoint>("at");
        QTest::addColumn<bool>("rtl");
        QTest::addColumn<QPoint>("place");
        // Area 0..399 x 0..299, menu 100 x 80.
        QTest::newRow("ltr, room") << QPoint(50, 50) << false << QPoint(50, 50);
        // 380 + 100 goes past 400, so the menu is pushed back to 400 - 100 = 300.
        QTest::newRow("ltr, right edge") << QPoint(380, 50) << false << QPoint(300, 50);
        QTest::newRow("rtl, room") << QPoint(380, 50) << true << QPoint(280, 50);
        // Opening to the left gives 30 - 100 = -70, which is held at 0.
        QTest::newRow("rtl, left edge") << QPoint(30, 50) << true << QPoint(0, 50);
        // 280 + 80 goes past 300, so the menu ends at the point, 280 - 80 = 200. Merely pushing it
        // back would give 220 and cover the point.
        QTest::newRow("bottom edge opens upwards") << QPoint(50, 280) << false << QPoint(50, 200);
    }
    void menuPlace() {
        QFETCH(QPoint, at);
        QFETCH(bool, rtl);
        QFETCH(QPoint, place);
        QCOMPARE(MenuPopup::Place(at, QSize(100, 80), QRect(0, 0, 400, 300), rtl), place);
        // Larger than the area: its top-left corner stays inside.
        QCOMPARE(MenuPopup::Place(at, QSize(500, 400), QRect(0, 0, 400, 300), rtl), QPoint(0, 0));
    }

    void sidePanelSwitching() {
        AddRow(1, Info("One"), "/x/1", 1);
        SidePanel side(&m_win);
        side.show();
        auto* settings = new PanelPage;
        auto* downloads = new PanelPage;
        side.SetSettings(settings);
        side.SetDownloads(downloads);
        QVERIFY(side.library()->isVisible());
        // The library is the start page, so it has nowhere to go back to.
        QVERIFY(side.library()->backButton()->isHidden());

        side.library()->settingsButton()->click();
        // The panel changes its page by itself and tells the host to go idle.
        QCOMPARE(m_win.calls, QStringList{"idle"});
        QVERIFY(settings->isVisible() && !side.library()->isVisible() && !downloads->isVisible());
        // Going back reloads the library.
        AddRow(2, Info("Two"), "/x/2", 2);
        settings->backButton()->click();
        QVERIFY(side.library()->isVisible() && !settings->isVisible());
        // The second course was added while the library was hidden, so the count shows that going
        // back read the table again.
        QCOMPARE(Rows(side.library()).size(), 2);

        side.library()->downloadsButton()->click();
        QVERIFY(downloads->isVisible() && !side.library()->isVisible());
        downloads->backButton()->click();
        QVERIFY(side.library()->isVisible() && !downloads->isVisible());

        // Opening a course disables and hides the library and shows the course page.
        side.OpenCourse(m_dir.path(), QJsonObject{{"name", "One"}}, Data({"vid"}), {});
        QVERIFY(!side.library()->isEnabled() && !side.library()->isVisible());
        QVERIFY(side.coursePage()->isVisible());
        side.coursePage()->backButton()->click();
        // The course page's back button only asks the host to close, with zero codes and no text.
        // The panel does not switch on its own, so a host has to call ShowLibrary() in answer.
        QCOMPARE(m_win.calls.last(), QStringLiteral("close 0 0 "));
        // The window answers with ShowLibrary, which enables the library again.
        QVERIFY(side.ShowLibrary());
        QVERIFY(side.library()->isVisible() && side.library()->isEnabled() &&
                !side.coursePage()->isVisible());
    }
};

TARSILO_TEST_MAIN(TestPages)
#include "tst_pages.moc"
