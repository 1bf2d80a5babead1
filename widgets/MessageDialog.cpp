#include "widgets/MessageDialog.h"

#include "store/Settings.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>

MessageDialog::MessageDialog(QWidget* parent) : QDialog(parent) {
    setWindowModality(Qt::ApplicationModal);
    setWindowFlags(windowFlags() | Qt::FramelessWindowHint);
    setMinimumSize(330, 100);
    // A window takes the application's direction, which stays left to right:
    // the dialog follows the interface's instead, so its title, text and
    // buttons are mirrored in a right-to-left language. Before the settings
    // exist (the first start's questions) it stays left to right.
    const Settings* settings = Settings::instance();
    setLayoutDirection(settings && !settings->ltr ? Qt::RightToLeft : Qt::LeftToRight);

    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);

    m_head = new QLabel(this);
    m_head->setObjectName(QStringLiteral("head"));
    m_head->hide();
    m_body = new QWidget(this);
    m_btns = new QFrame(this);
    m_btns->setObjectName(QStringLiteral("btns"));
    m_btnLayout = new QHBoxLayout(m_btns);
    m_btnLayout->setContentsMargins(0, 0, 0, 0);
    m_btnLayout->setSpacing(1);

    m_layout->addWidget(m_head);
    m_layout->addWidget(m_body);
    m_layout->addWidget(m_btns);

    if (parent) {
        QWidget* top = parent->window();
        // The window under the notice can be handed the keyboard while the
        // notice is up (a window manager activates the window a click went
        // to, after the click opened the notice); it would go nowhere there.
        top->installEventFilter(this);
        const QPoint centre = top->mapToGlobal(top->rect().center());
        move(centre - QPoint(width() / 2, height() / 2));
    }
}

void MessageDialog::SetTitle(const QString& text) {
    m_head->setText(text);
    m_head->show();
}

void MessageDialog::SetBody(QWidget* widget) {
    QLayoutItem* old = m_layout->replaceWidget(m_body, widget);
    delete old;
    m_body->deleteLater();
    m_body->hide();
    m_body = widget;
    m_body->show();
}

QPushButton* MessageDialog::AddButton(const QString& caption, std::function<void()> action) {
    auto* button = new QPushButton(caption, m_btns);
    m_btnLayout->addWidget(button);
    connect(button, &QPushButton::clicked, this, [this, action] {
        deleteLater();
        close();
        if (action) action();
    });
    return button;
}

QLabel* MessageDialog::SetText(const QString& html, bool open) {
    auto* label = new QLabel(QStringLiteral("<div>") + html + QStringLiteral("</div>"), this);
    label->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::MinimumExpanding);
    label->setStyleSheet(QStringLiteral("font-size: 14px; margin: 0; padding: 20px; line-height: 2.5"));
    label->setWordWrap(true);
    label->setMinimumHeight(80);
    SetBody(label);
    if (open) {
        QDialog::open();
        TakeKeyboard();
    }
    // Let the wrapped text take the height it needs at the dialog's width.
    setMinimumHeight(100);
    setMaximumHeight(QWIDGETSIZE_MAX);
    adjustSize();
    m_layout->activate();
    setFixedHeight(label->height() + 40);
    return label;
}

void MessageDialog::TakeKeyboard() {
    raise();
    activateWindow();
    // And once more when the event in progress (the click that opened it) is done.
    QTimer::singleShot(0, this, [this] {
        if (!isVisible()) return;
        raise();
        activateWindow();
    });
}

bool MessageDialog::eventFilter(QObject* watched, QEvent* e) {
    if (e->type() == QEvent::WindowActivate && isVisible() && isModal() && parentWidget() &&
        watched == parentWidget()->window())
        TakeKeyboard();
    return QDialog::eventFilter(watched, e);
}

void MessageDialog::mousePressEvent(QMouseEvent* e) {
    m_drag = e->button() == Qt::LeftButton;
    m_dragByHand = false;
    m_dragPos = e->globalPos();
    QDialog::mousePressEvent(e);
}

void MessageDialog::mouseMoveEvent(QMouseEvent* e) {
    if (m_drag) {
        // The window manager moves the dialog where it can (its snapping
        // applies, and Wayland lets no window place itself); else it moves here.
        if (!m_dragByHand && windowHandle() && windowHandle()->startSystemMove()) {
            m_drag = false;
        } else {
            m_dragByHand = true;
            move(pos() + e->globalPos() - m_dragPos);
            m_dragPos = e->globalPos();
        }
    }
    QDialog::mouseMoveEvent(e);
}

void MessageDialog::mouseReleaseEvent(QMouseEvent* e) {
    m_drag = false;
    QDialog::mouseReleaseEvent(e);
}
