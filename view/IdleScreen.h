#pragma once
#include <QWidget>

// The idle screen of the playback area: logo, application name and version
// on black.
class IdleScreen : public QWidget {
    Q_OBJECT
public:
    explicit IdleScreen(QWidget* parent = nullptr);
};
