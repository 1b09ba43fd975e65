#pragma once

#include <QMessageBox>
#include <QMetaObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <functional>

namespace orvex {

class Stage;

// A native alert with a title, a message and buttons, shown without blocking the event loop
// (Stage::showAlert). The answer reaches the listener once: the index of the button, or -1
// when the alert was closed without one. Tests answer through answer() as a press would.
class Alert {
public:
    Alert(Stage& stage, QString title, QString message, QStringList buttons,
          std::function<void(int index)> listener);
    ~Alert();
    Alert(const Alert&) = delete;
    Alert& operator=(const Alert&) = delete;

    const QString& title() const { return title_; }
    const QString& message() const { return message_; }
    const QStringList& buttons() const { return buttons_; }
    QMessageBox* messageBox() const { return box_; }

    // Closes the alert and tells the listener; the alert is gone afterwards.
    void answer(int index);

private:
    Stage& stage_;
    QString title_;
    QString message_;
    QStringList buttons_;
    std::function<void(int)> listener_;
    QPointer<QMessageBox> box_;
    QMetaObject::Connection clicked_;
    QMetaObject::Connection finished_;
    bool answered_ = false;
};

}  // namespace orvex
