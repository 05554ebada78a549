#include "zApp/migrate/zplaintextedit.h"

#include <QKeyEvent>
#include <QVariant>

zPlainTextEdit::zPlainTextEdit(QWidget *parent) : QPlainTextEdit(parent)
{
    setTabChangesFocus(true);
    setProperty("ES_WANTRETURN", false);
}

zPlainTextEdit::~zPlainTextEdit() = default;

void zPlainTextEdit::keyPressEvent(QKeyEvent *event)
{
    const int key = event->key();
    if (property("ES_WANTRETURN").toBool() || (key != Qt::Key_Return && key != Qt::Key_Enter)) {
        QPlainTextEdit::keyPressEvent(event);
        return;
    }
    if (event->matches(QKeySequence::InsertParagraphSeparator)) {
        emit returnPressed();
        return;
    }
    if (event->modifiers() & Qt::ControlModifier) {
        // A plain Return without text, so Qt inserts a line break.
        QKeyEvent plain(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QString(), event->isAutoRepeat(), 1);
        QPlainTextEdit::keyPressEvent(&plain);
        return;
    }
    // Any other modified Return is swallowed.
}
