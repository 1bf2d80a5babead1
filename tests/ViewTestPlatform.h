#pragma once
// A platform layer that records the addresses the widgets open instead of
// starting a browser. Installed for the life of a test object.
#include "platform/Platform.h"

#include <QStringList>

class RecordingPlatform : public Platform {
public:
    RecordingPlatform() { m_previous = Platform::setInstance(this); }
    ~RecordingPlatform() override { Platform::setInstance(m_previous); }

    QString DataFolder() override { return {}; }
    void KeepAwake(bool) override {}
    void MediaState(const QString&, bool) override {}
    void Topmost(QWidget*, bool) override {}
    bool Open(const QUrl& url) override {
        opened << url.toString();
        return true;
    }
    bool Restart() override { return false; }

    QStringList opened;

private:
    Platform* m_previous = nullptr;
};
