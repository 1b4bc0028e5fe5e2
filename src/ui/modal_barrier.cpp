#include "ui/modal_barrier.h"

#include <QDialog>
#include <QEvent>
#include <QKeyEvent>
#include <QPainter>

namespace {
// The scrim of a Material dialog: the theme's scrim colour (black) at 32 %.
constexpr double scrimOpacity = 0.32;
} // namespace

ModalBarrier::ModalBarrier(QDialog *dialog, QWidget *window)
    : QWidget(window)
    , m_dialog(dialog)
{
    setObjectName(QStringLiteral("modalBarrier"));
    setFocusPolicy(Qt::StrongFocus);
    setGeometry(window->rect());
    window->installEventFilter(this);
    dialog->installEventFilter(this);
    connect(dialog, &QDialog::finished, this, &QObject::deleteLater);
    connect(dialog, &QObject::destroyed, this, &QObject::deleteLater);
    show();
    raise();
    // Keys typed while the covered window is active come here, not to the page.
    setFocus(Qt::OtherFocusReason);
}

ModalBarrier *ModalBarrier::cover(QDialog *dialog)
{
    return new ModalBarrier(dialog, dialog->parentWidget()->window());
}

bool ModalBarrier::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize) {
        setGeometry(parentWidget()->rect());
    } else if (watched == m_dialog && event->type() == QEvent::Hide) {
        hide();
    } else if (watched == m_dialog && event->type() == QEvent::Show) {
        // Back with a dialog that hid (its page was covered), right below a dialog in the window.
        show();
        if (m_dialog->isWindow())
            raise();
        else
            stackUnder(m_dialog);
    }
    return QWidget::eventFilter(watched, event);
}

// Tab stays here rather than walking into the covered page.
bool ModalBarrier::focusNextPrevChild(bool)
{
    return true;
}

void ModalBarrier::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape)
        m_dialog->reject();
    event->accept();
}

void ModalBarrier::mousePressEvent(QMouseEvent *event)
{
    event->accept();
    m_dialog->reject();
}

void ModalBarrier::paintEvent(QPaintEvent *)
{
    QColor scrim = palette().color(QPalette::Shadow);
    scrim.setAlphaF(float(scrimOpacity));
    QPainter(this).fillRect(rect(), scrim);
}
