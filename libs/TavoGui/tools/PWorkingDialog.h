#pragma once
// The small window-modal window of a running operation: a text, a progress bar
// and a cancel button. Pressing the button only records the wish; the
// operation notices it at its next cancel query and closes the window itself.

#include <QDialog>

class QGridLayout;
class QLabel;
class QProgressBar;
class QPushButton;
class QSpacerItem;

class PWorkingDialog : public QDialog
{
    Q_OBJECT

public:
    explicit PWorkingDialog(QWidget *parent = nullptr);
    ~PWorkingDialog() override;

    bool isCancelled() const { return m_cancelled; }

    QLabel *textLabel() const { return m_text; }
    QProgressBar *bar() const { return m_bar; }
    QPushButton *cancelButton() const { return m_cancel; }

public slots:
    // Escape and the window's close request end the dialog only while the
    // operation may be cancelled.
    void reject() override;

private slots:
    void on_cancel_clicked();

private:
    void setupUi();

    QGridLayout *m_gridLayout = nullptr;
    QPushButton *m_cancel = nullptr;
    QProgressBar *m_bar = nullptr;
    QLabel *m_text = nullptr;
    QSpacerItem *m_spacer = nullptr;
    bool m_cancelled = false;
};
