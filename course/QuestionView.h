#pragma once
#include <QByteArray>
#include <QHash>
#include <QPoint>
#include <QPointer>
#include <QJsonObject>
#include <QWidget>

#include <array>

class QButtonGroup;
class QLabel;
class QRadioButton;
class QRandomGenerator;
class FittedPicture;
class QLabel;

// One exam question: "number. desc", its picture (when the question names
// one) and its options in a two-column grid of four places. The first option
// of "opts" is the correct one; the places are shuffled once, when the
// question is made. Option k's radio button has id k in buttons(). The
// options are made in the order of their places, so the focus chain follows
// the page, not the data.
//
// The grid has four places: options after the fourth are not shown and can
// never be chosen.
//
// A click on an option's text chooses it, as one on its button does; Tab
// reaches the options, whose focus ring goes round button and text.
class QuestionView : public QWidget {
    Q_OBJECT
public:
    static constexpr int kPlaces = 4;

    // pictureFolder is the course's "data" folder; a picture name that would
    // leave it is refused (no picture). rng defaults to the system's generator.
    QuestionView(int number, const QJsonObject& question, const QString& pictureFolder,
              QWidget* parent = nullptr, QRandomGenerator* rng = nullptr);

    // A uniform permutation of the places 0..3 (Fisher-Yates from the last
    // place down): option k goes to place Shuffle()[k].
    static std::array<int, kPlaces> Shuffle(QRandomGenerator& rng);

    QByteArray id() const { return m_id; } // 12 bytes, or empty for a bad "_id"
    // The chosen option's index k, or -1 when none is chosen.
    int chosen() const;
    bool correct() const { return chosen() == 0; }
    // Removes the choice (the group is briefly non-exclusive so the check can go).
    void Clear();

    QButtonGroup* buttons() const { return m_group; }
    const std::array<int, kPlaces>& places() const { return m_places; }
    FittedPicture* image() const { return m_image; }
    QLabel* text() const { return m_text; }

protected:
    // The option texts' clicks (a left press and release in place).
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    QByteArray m_id;
    QHash<QLabel*, QRadioButton*> m_labels; // each option's text and its button
    QPointer<QLabel> m_pressed;             // the text a left press began on
    QPoint m_pressedAt;                     // where, on the screen
    QButtonGroup* m_group;
    FittedPicture* m_image = nullptr;
    QLabel* m_text = nullptr;
    std::array<int, kPlaces> m_places{{0, 1, 2, 3}};
};
