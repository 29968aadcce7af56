#pragma once
// The formula text of the indicator editor: a fixed-width font, the language's colours and, from
// the second letter of a word, the function and data names that begin with it, each with its
// arguments and description. Enter or Tab takes the chosen name; Escape closes the list. GUI
// thread only.

#include <QPlainTextEdit>

class QCompleter;

class FormulaEdit : public QPlainTextEdit {
public:
    explicit FormulaEdit(QWidget *parent = nullptr);

    QCompleter *Completer() const { return m_completer; }

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void offerCompletions();
    void takeCompletion(const QString &name);

    QCompleter *m_completer = nullptr;
    bool m_taking = false;  // the text changes because a completion was taken
};
