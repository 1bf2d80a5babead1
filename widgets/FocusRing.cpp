/*
 * Watches all events of the application through one filter and moves a single overlay widget to
 * whatever has the keyboard focus. Focus and mouse events set m_keyboard, which decides between
 * Follow and Hide. Resizes and new children of the target then keep the overlay fitted and on top.
 * The application object must exist before Install is called.
 */
#include "widgets/FocusRing.h"

#include "store/BrandConfig.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QWidget>

namespace {
FocusRing* g_ring = nullptr;

constexpr int kWidth = 2; // pixels of the ring, inside the widget's edge
constexpr int kInner = 1; // pixels of the light line inside the ring

class Ring : public QWidget {
public:
    explicit Ring(QWidget* parent) : QWidget(parent) {
        setObjectName(QStringLiteral("focusRing"));
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
        setFocusPolicy(Qt::NoFocus);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        QPen pen(QColor(QLatin1String(BrandConfig::palette::accent)), kWidth);
        pen.setJoinStyle(Qt::MiterJoin);
        p.setPen(pen);
        p.setBrush(Qt::NoBrush);
        // A pen is centred on its path, so insetting by half its width keeps the stroke inside: 1
        // here covers pixels 0 to 2, and the 2.5 below covers 2 to 3.
        const qreal half = kWidth / 2.0;
        p.drawRect(QRectF(rect()).adjusted(half, half, -half, -half));
        // A light line inside it, so that the ring shows on the accent
        // coloured page heads as well.
        pen.setColor(Qt::white);
        pen.setWidth(kInner);
        p.setPen(pen);
        const qreal in = kWidth + kInner / 2.0;
        p.drawRect(QRectF(rect()).adjusted(in, in, -in, -in));
    }
};

bool IsReturn(const QKeyEvent* e) {
    return (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) &&
           (e->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
}
} // namespace

FocusRing* FocusRing::Install() {
    if (!g_ring) {
        g_ring = new FocusRing(QCoreApplication::instance());
        QCoreApplication::instance()->installEventFilter(g_ring);
    }
    return g_ring;
}

FocusRing* FocusRing::instance() {
    return g_ring;
}

// Hide leaves m_target set, so the ring's visibility decides whether there is a target.
QWidget* FocusRing::target() const {
    return m_ring && m_ring->isVisible() ? m_target.data() : nullptr;
}

QWidget* FocusRing::ring() const {
    return m_ring.data();
}

bool FocusRing::FocusFirstIn(QWidget* container) {
    if (!container || !container->isVisible()) return false;
    // The focus chain is a circle through the whole window: widgets outside the container are
    // skipped, and coming back to the container ends the search.
    for (QWidget* w = container->nextInFocusChain(); w && w != container; w = w->nextInFocusChain()) {
        if (!container->isAncestorOf(w)) continue;
        if ((w->focusPolicy() & Qt::TabFocus) && w->isVisible() && w->isEnabled() && !w->focusProxy()) {
            w->setFocus(Qt::TabFocusReason);
            return true;
        }
    }
    return false;
}

void FocusRing::Follow(QWidget* focused) {
    QWidget* around = focused;
    if (focused->property("focusRingParent").toBool() && focused->parentWidget())
        around = focused->parentWidget();
    // The ring is a child of its target and is deleted with it; the QPointer is then null and a
    // new ring is made.
    if (!m_ring) m_ring = new Ring(around);
    if (m_ring->parentWidget() != around) m_ring->setParent(around);
    m_target = around;
    m_ring->setGeometry(around->rect());
    m_ring->raise();
    // setParent hides a widget, so show is needed after each move to another parent.
    m_ring->show();
}

void FocusRing::Hide() {
    if (m_ring) m_ring->hide();
}

bool FocusRing::eventFilter(QObject* watched, QEvent* e) {
    switch (e->type()) {
    case QEvent::KeyPress: {
        auto* ke = static_cast<QKeyEvent*>(e);
        QWidget* focused = QApplication::focusWidget();
        // Each key press passes here once for every widget it travels up
        // through; the first is the focused widget's.
        if (watched != focused || !IsReturn(ke) || !focused->isEnabled()) break;
        if (auto* button = qobject_cast<QAbstractButton*>(focused)) {
            button->click();
            // Returning true ends the key's delivery here, so neither the button nor its parents
            // handle it a second time.
            return true;
        }
        if (auto* combo = qobject_cast<QComboBox*>(focused)) {
            // An editable combo box keeps Return for its text field.
            if (!combo->isEditable()) {
                combo->showPopup();
                return true;
            }
        }
        break;
    }
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
        m_keyboard = false;
        Hide();
        break;
    case QEvent::FocusIn: {
        auto* widget = qobject_cast<QWidget*>(watched);
        if (!widget || widget == m_ring || widget != QApplication::focusWidget()) break;
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(e)->reason();
        if (reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason) m_keyboard = true;
        // Other reasons, such as the window becoming active again, leave the mode as it was, so a
        // keyboard user gets the ring back on return.
        if (reason == Qt::MouseFocusReason) m_keyboard = false;
        // The window itself takes the focus from clicks; it gets no ring.
        if (m_keyboard && !widget->isWindow())
            Follow(widget);
        else
            Hide();
        break;
    }
    case QEvent::Resize:
        // No layout manages the ring, so it has to be resized by hand with its target.
        if (watched == m_target && m_ring && m_ring->parentWidget() == m_target)
            m_ring->setGeometry(m_target->rect());
        break;
    case QEvent::ChildAdded:
        // A child made later would cover the ring.
        if (watched == m_target && m_ring && m_ring->isVisible()) m_ring->raise();
        break;
    default:
        break;
    }
    return false;
}
