#pragma once
// Once per run: asks the application server which client versions it supports
// ("player/" answers "m-l", the lowest supported and the latest version) and
// tells the main window when a newer version exists or this one is no longer
// supported.
//
// Lives in the GUI thread; the request goes through the main window's shared
// QNetworkAccessManager.
#include <QByteArray>
#include <QObject>

class QNetworkAccessManager;

class VersionCheck : public QObject {
    Q_OBJECT
public:
    // This client's version, the "v" of every request.
    static constexpr int kVersion = 33;
    // What to show: 0 nothing, 1 "App UpNew." (a newer version exists),
    // 550 "App UpReq." (this version is no longer supported).
    enum Notice { None = 0, NewVersion = 1, Unsupported = 550 };

    explicit VersionCheck(QNetworkAccessManager* network, QObject* parent = nullptr);

    // GETs "player/". Checked follows when the reply ends.
    void Start();

    // The notice for an answer body: exactly two parts split at "-", each a
    // decimal integer (0 when unreadable).
    static int NoticeFor(const QByteArray& body);

Q_SIGNALS:
    // The reply ended; notice is 0 also for a failed request. On 550 the main
    // window also hides the side panel so that no course can be opened.
    void Checked(int notice);

private:
    QNetworkAccessManager* m_network;
};
