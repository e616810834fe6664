// TForm4, the password dialog: the password typed twice, reported to whoever keeps it.
#pragma once

#include <QWidget>

class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;

class TForm4 : public QWidget {
    Q_OBJECT

public:
    explicit TForm4(QWidget* Parent = nullptr);

signals:
    // Both entries agreed and fit: Password (possibly empty) is the new password. The entries are
    // wiped after it, and so is Password unless a receiver shares it.
    void PasswordEntered(const QString& Password);
    // Enter with both entries untouched since they were wiped after a password was taken: the
    // password in effect stays, as it did when the entries kept it.
    void PasswordKept();
    // The dialog went away, after PasswordEntered or without it.
    void Closed();

protected:
    void hideEvent(QHideEvent* Event) override;

private:
    void BitBtn1Click();
    void SpeedButton1Click();
    // Overwrites what both entries hold, then empties them.
    void WipeEntries();

    QLabel* Label1;
    QLineEdit* Edit1;
    QLabel* Label2;
    QLineEdit* Edit2;
    QPushButton* BitBtn1;
    QToolButton* SpeedButton1;
    // The entries were wiped after a password was taken, and nothing was typed, pasted or
    // cleared since.
    bool FUntouched = false;
};
