#pragma once
// The K-line chart's dialogs: the object list that removes indicators ("对象列表") and the text
// of the text drawing tool ("添加文字").

#include <QColor>
#include <QDialog>
#include <QStringList>

class QDialogButtonBox;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;
class QTreeWidget;
class TIndicators;

// "确定" (the default) and "取消" of a dialog, in the language in use, accepting and rejecting it.
QDialogButtonBox *OkCancelButtons(QDialog &dialog);

class TfrmChartObjs : public QDialog {
    Q_OBJECT

public:
    TfrmChartObjs(QWidget *parent, const QStringList &names, const TIndicators *catalogue);

    // The names left checked, in their order.
    QStringList Kept() const;
    QTreeWidget *List() const { return m_list; }

    // Runs the dialog: the names the user keeps; all of them when cancelled.
    static QStringList Choose(QWidget *parent, const QStringList &names, const TIndicators *catalogue);

private:
    QTreeWidget *m_list;
};

class TAddStr : public QDialog {
    Q_OBJECT

public:
    explicit TAddStr(QWidget *parent = nullptr);

    QString Text() const;
    QColor Colour() const { return m_colour; }
    int FontSize() const;

    QPlainTextEdit *Memo1;
    QSpinBox *Edit1;

private:
    void chooseColour();

    QPushButton *m_swatch;
    QColor m_colour{0xC0, 0xC0, 0xC0};
};
