#pragma once
#include <QWidget>

// The idle screen of the playback area: logo, application name and version
// on black.
class WLogo : public QWidget {
    Q_OBJECT
public:
    explicit WLogo(QWidget* parent = nullptr);
};
