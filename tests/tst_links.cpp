// The links of a course document as the desktop sees them: clicks on links in
// a description and in a text page go through the real platform layer to a
// stand-in xdg-open on PATH, which logs what it was asked to open. Only the
// links a course may open get there.
#include "TestMain.h"
#include "course/DescriptionLabel.h"
#include "course/TextOverlay.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTextCursor>
#include <QTextDocument>
#include <QtTest>

class TestLinks : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    QString m_log;

    QStringList Opened() const {
        QFile log(m_log);
        if (!log.open(QIODevice::ReadOnly)) return {};
        QStringList lines = QString::fromUtf8(log.readAll()).split('\n', Qt::SkipEmptyParts);
        lines.sort();
        return lines;
    }

    void ClickDescription(const QString& url) {
        DescriptionLabel label;
        label.setOpenExternalLinks(true); // as the rows set it
        label.SetHtml("<a href=\"" + url + "\">link link link link</a>");
        label.Realize();
        label.resize(300, label.heightForWidth(300));
        label.show();
        QVERIFY(QTest::qWaitForWindowExposed(&label));
        QTest::mouseClick(&label, Qt::LeftButton, {}, QPoint(8, label.height() / 2));
    }

    void ClickPage(const QString& url) {
        TextOverlay text;
        text.resize(500, 400);
        text.Show("page", "<p><a href=\"" + url + "\">link link link link</a></p>");
        QVERIFY(QTest::qWaitForWindowExposed(&text));
        QTextCursor at = text.document()->find("link link");
        QVERIFY(!at.isNull());
        at.setPosition(at.selectionStart() + 2);
        const QPoint on = text.cursorRect(at).center();
        QTest::mousePress(text.viewport(), Qt::LeftButton, {}, on);
        QTest::mouseRelease(text.viewport(), Qt::LeftButton, {}, on);
    }

private Q_SLOTS:
    void initTestCase() {
        QVERIFY(m_dir.isValid());
        m_log = m_dir.filePath("opened.log");
        const QString bin = m_dir.filePath("bin");
        QVERIFY(QDir().mkpath(bin));
        QFile opener(bin + "/xdg-open");
        QVERIFY(opener.open(QIODevice::WriteOnly));
        opener.write("#!/bin/sh\nprintf '%s\\n' \"$*\" >> '" + m_log.toUtf8() + "'\n");
        opener.close();
        QVERIFY(opener.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        // The desktop's opener is looked for on PATH when no desktop is named.
        qputenv("PATH", bin.toUtf8() + ':' + qgetenv("PATH"));
        for (const char* name : {"XDG_CURRENT_DESKTOP", "DESKTOP_SESSION", "KDE_FULL_SESSION",
                                 "GNOME_DESKTOP_SESSION_ID", "BROWSER", "DEFAULT_BROWSER"})
            qunsetenv(name);
    }

    void onlyAllowedLinksReachTheOpener() {
        const QStringList refused{"file:///etc/hostname", "smb://host/share", "sftp://host/x", "x-handler:run",
                                  "mailto:a@x.example?attach=/etc/passwd"};
        const QStringList allowed{"https://x.example/a?b=c", "http://x.example/b", "mailto:someone@x.example"};
        QStringList expected;
        for (const QString& url : refused + allowed) {
            ClickDescription(url);
            ClickPage(url);
            if (!allowed.contains(url)) continue;
            // Each allowed link opens once from either place.
            expected << url << url;
            expected.sort();
            QTRY_COMPARE(Opened(), expected);
        }
        QCOMPARE(Opened(), expected);
    }
};

TARSILO_TEST_MAIN(TestLinks)
#include "tst_links.moc"
