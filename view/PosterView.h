#pragma once
#include <QDir>
#include <QFrame>
#include <QPixmap>

// The item's poster behind the video surface: the picture blurred and dimmed
// over the whole area, and the picture itself in a centred square. Hidden
// when there is no picture to show.
class PosterView : public QFrame {
    Q_OBJECT
public:
    explicit PosterView(QWidget* parent = nullptr);

    // The folder that holds the course's pictures.
    void SetFolder(const QDir& folder);
    // Loads name from the folder and shows it; hides the poster when name is
    // empty, is not a plain file name, or does not load.
    void SetImage(const QString& name);

    const QPixmap& Poster() const { return m_poster; }
    const QPixmap& Blurred() const { return m_blurred; }

protected:
    void paintEvent(QPaintEvent* e) override;

private:
    QDir m_folder;
    QPixmap m_poster;
    QPixmap m_blurred; // the poster blurred with radius 60, same size
};
