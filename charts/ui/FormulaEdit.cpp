#include "charts/ui/FormulaEdit.h"

#include "charts/ui/FormulaHighlighter.h"

#include <QAbstractItemView>
#include <QCompleter>
#include <QKeyEvent>
#include <QScrollBar>

#include <algorithm>

FormulaEdit::FormulaEdit(QWidget *parent)
    : QPlainTextEdit(parent)
{
    QFont fixed = font();
    fixed.setFamily(QStringLiteral("monospace"));
    setFont(fixed);
    new FormulaHighlighter(document());

    m_completer = new QCompleter(MakeFormulaCompletions(this), this);
    m_completer->setCompletionRole(kCompletionNameRole);
    m_completer->setCaseSensitivity(Qt::CaseInsensitive);
    m_completer->setWidget(this);
    connect(this, &QPlainTextEdit::textChanged, this, &FormulaEdit::offerCompletions);
    connect(m_completer, qOverload<const QString &>(&QCompleter::activated), this, &FormulaEdit::takeCompletion);
}

// The completer hands keys to the text first: the keys that choose from an open list are left
// to it, or Enter would start a new line instead of taking the name.
void FormulaEdit::keyPressEvent(QKeyEvent *event)
{
    if (m_completer->popup()->isVisible()) {
        switch (event->key()) {
        case Qt::Key_Enter:
        case Qt::Key_Return:
        case Qt::Key_Tab:
        case Qt::Key_Backtab:
            event->ignore();
            return;
        default:
            break;
        }
    }
    QPlainTextEdit::keyPressEvent(event);
}

void FormulaEdit::offerCompletions()
{
    QTextCursor word = textCursor();
    word.select(QTextCursor::WordUnderCursor);
    const QString prefix = word.selectedText();
    QAbstractItemView *popup = m_completer->popup();
    if (m_taking || prefix.size() < 2 || !prefix.front().isLetter()) {
        popup->hide();
        return;
    }
    m_completer->setCompletionPrefix(prefix);
    if (m_completer->completionCount() == 0) {
        popup->hide();
        return;
    }
    // Wide enough for a description, never wider than the text it completes.
    QRect place = cursorRect();
    const int wanted = popup->sizeHintForColumn(0) + popup->verticalScrollBar()->sizeHint().width() + 8;
    place.setWidth(std::min(wanted, viewport()->width()));
    m_completer->complete(place);
    popup->setCurrentIndex(m_completer->completionModel()->index(0, 0));  // Enter takes the first
}

void FormulaEdit::takeCompletion(const QString &name)
{
    m_taking = true;
    QTextCursor word = textCursor();
    word.select(QTextCursor::WordUnderCursor);
    word.insertText(name);
    setTextCursor(word);
    m_taking = false;
}
