/*
 * Opens a message box without waiting for it and turns a button press or a plain close into one
 * answer(), which tells the stage first and the listener last.
 */
#include "display/alert.h"

#include <QGraphicsView>
#include <QMessageBox>
#include <QPushButton>

#include "display/stage.h"

namespace orvex {

Alert::Alert(Stage& stage, QString title, QString message, QStringList buttons,
             std::function<void(int)> listener)
    : stage_(stage),
      title_(std::move(title)),
      message_(std::move(message)),
      buttons_(std::move(buttons)),
      listener_(std::move(listener)) {
    box_ =
        new QMessageBox(QMessageBox::NoIcon, title_, message_, QMessageBox::NoButton, stage.view());
    QList<QAbstractButton*> made;
    for (const QString& label : buttons_) made << box_->addButton(label, QMessageBox::ActionRole);
    clicked_ = QObject::connect(
        box_, &QMessageBox::buttonClicked, box_,
        [this, made](QAbstractButton* button) { answer(static_cast<int>(made.indexOf(button))); });
    // A press finishes the dialog too. The click's answer() disconnects this first, so -1 is left
    // for closing without a button.
    finished_ = QObject::connect(box_, &QDialog::finished, box_, [this](int) { answer(-1); });
    box_->open();
}

Alert::~Alert() {
    QObject::disconnect(clicked_);
    QObject::disconnect(finished_);
    // Deferred because the alert can be destroyed from within one of the box's own signals.
    if (box_) box_->deleteLater();
}

void Alert::answer(int index) {
    if (answered_) return;
    answered_ = true;
    QObject::disconnect(clicked_);
    QObject::disconnect(finished_);
    if (box_) box_->hide();
    // With two buttons, an index of 2 becomes -1.
    if (index < -1 || index >= buttons_.size()) index = -1;
    // Moved to a local, since members must not be touched once the stage has dropped this alert.
    auto listener = std::move(listener_);
    stage_.alertAnswered(this);  // this alert is gone from here on
    if (listener) listener(index);
}

}  // namespace orvex
