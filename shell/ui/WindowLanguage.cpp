/*
 * Walks a window's object tree depth first and sets the language pack's text on each named
 * component. The caption comes from the window's tag, and the other texts come from the window's
 * object name with the component's name. A single Qt translator for the toolkit's own strings is
 * swapped when the language changes.
 */
#include "shell/ui/WindowLanguage.h"

#include "shell/ULanguage.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>
#include <QLibraryInfo>
#include <QPushButton>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTableView>
#include <QTranslator>

#include <memory>

namespace {

// The tag lives in a dynamic property, so any QObject can carry one without a field of its own.
constexpr const char *kTagProperty = "tag";

bool IsTranslated(const QObject &component)
{
    const QString name = component.objectName();
    // Unnamed objects have no key to look up, and "qt_" names belong to Qt's internal children.
    return !name.isEmpty() && !name.startsWith(QLatin1String("qt_")) && Tag(component) != kUntranslatedTag;
}

// Dialogs and other windows below this one apply their own texts; menus and other popups
// belong to it.
bool IsWindowOfItsOwn(const QObject &object)
{
    if (!object.isWidgetType())
        return false;
    const auto &widget = static_cast<const QWidget &>(object);
    // A popup is a window too, but it counts as part of its owner; any other top-level widget is
    // skipped along with its whole subtree.
    return widget.isWindow() && widget.windowType() != Qt::Popup;
}

// The tab widget that shows `page` as one of its pages, or null.
QTabWidget *TabsShowing(QWidget &page)
{
    QWidget *stack = qobject_cast<QStackedWidget *>(page.parentWidget());
    auto *tabs = stack ? qobject_cast<QTabWidget *>(stack->parentWidget()) : nullptr;
    // The indexOf check keeps a widget that lies in some other stacked widget inside the tab
    // widget from being taken for a page.
    return tabs && tabs->indexOf(&page) >= 0 ? tabs : nullptr;
}

class WindowTranslator {
public:
    WindowTranslator(QWidget &window, const TLanguage &language)
        : m_window(window)
        , m_language(language)
    {
    }

    void Translate()
    {
        // An untagged window has tag 0, so its caption becomes the text numbered 0.
        if (Tag(m_window) != kUntranslatedTag)
            m_window.setWindowTitle(m_language.GetText(Tag(m_window)));
        TranslateChildren(m_window);
    }

private:
    void TranslateChildren(const QObject &parent)
    {
        for (QObject *child : parent.children()) {
            // The continue comes before the recursion, so nothing below a window of its own is
            // touched.
            if (IsWindowOfItsOwn(*child))
                continue;
            if (IsTranslated(*child))
                TranslateComponent(*child);
            // Recursion happens whether or not the child itself was translated, so named
            // components inside unnamed containers are still reached.
            TranslateChildren(*child);
        }
    }

    void TranslateComponent(QObject &component)
    {
        const QString name = component.objectName();
        // The order of the casts matters: QAction is not a widget, and the plain QWidget case must
        // come last so that labels, buttons, grids and combo boxes are caught first.
        if (auto *action = qobject_cast<QAction *>(&component)) {
            action->setText(Text(name));
        } else if (auto *label = qobject_cast<QLabel *>(&component)) {
            label->setText(Text(name));
        } else if (qobject_cast<QPushButton *>(&component) || qobject_cast<QCheckBox *>(&component)) {
            static_cast<QAbstractButton &>(component).setText(Text(name));
        } else if (auto *grid = qobject_cast<QTableView *>(&component)) {
            TranslateHeaders(*grid);
        } else if (auto *comboBox = qobject_cast<QComboBox *>(&component)) {
            TranslateItems(*comboBox);
        } else if (auto *page = qobject_cast<QWidget *>(&component)) {
            TranslateTabPage(*page);
        }
    }

    void TranslateTabPage(QWidget &page)
    {
        if (QTabWidget *tabs = TabsShowing(page))
            tabs->setTabText(tabs->indexOf(&page), Text(page.objectName()));
    }

    void TranslateHeaders(QTableView &grid)
    {
        QAbstractItemModel *model = grid.model();
        if (!model)
            return;
        for (int column = 0; column < model->columnCount(); ++column) {
            // Columns with an empty header keep it empty; only columns that already have a caption
            // are renamed.
            if (model->headerData(column, Qt::Horizontal).toString().isEmpty())
                continue;
            const QVariant columnName = model->headerData(column, Qt::Horizontal, ColumnNameRole);
            // For example, column 2 without a ColumnNameRole value is keyed "2" under the grid's
            // name.
            const QString key = columnName.isValid() ? columnName.toString() : QString::number(column);
            model->setHeaderData(column, Qt::Horizontal, Text(grid.objectName(), key));
        }
    }

    // Changing an item's text keeps the selection.
    void TranslateItems(QComboBox &comboBox)
    {
        for (int item = 0; item < comboBox.count(); ++item)
            comboBox.setItemText(item, Text(comboBox.objectName(), QString::number(item)));
    }

    QString Text(const QString &component) const { return Text({}, component); }
    QString Text(const QString &collection, const QString &component) const
    {
        // The window's object name is the section of the pack, and the collection narrows it to a
        // grid or a combo box.
        return m_language.GetCompText(m_window.objectName(), collection, component);
    }

    QWidget &m_window;
    const TLanguage &m_language;
};

}  // namespace

void SetTag(QObject &object, int tag)
{
    object.setProperty(kTagProperty, tag);
}

int Tag(const QObject &object)
{
    return object.property(kTagProperty).toInt();
}

void ApplyLanguage(QWidget &window, const TLanguage &language)
{
    WindowTranslator(window, language).Translate();
}

void ApplyLanguage(QWidget &window)
{
    if (Language)
        ApplyLanguage(window, *Language);
}

void UseToolkitLanguage(int languageIndex)
{
    // One translator is kept across calls, and each call first removes and deletes the one
    // installed before.
    static QTranslator *toolkit = nullptr;
    if (toolkit) {
        QCoreApplication::removeTranslator(toolkit);
        delete toolkit;
        toolkit = nullptr;
    }
    const char *locale = languageIndex == TLanguage::SimplifiedChinese   ? "zh_CN"
                         : languageIndex == TLanguage::TraditionalChinese ? "zh_TW"
                                                                          : nullptr;
    // For English, or before the application object exists, the call only removes the previous
    // translator.
    if (!locale || !QCoreApplication::instance())
        return;
    auto translator = std::make_unique<QTranslator>();
    // When loading fails, the unique_ptr deletes the translator and no toolkit translation stays
    // installed.
    if (translator->load(QStringLiteral("qtbase_") + QLatin1String(locale), QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        toolkit = translator.release();
        QCoreApplication::installTranslator(toolkit);
    }
}

void SwitchLanguage(int languageIndex)
{
    if (!Language)
        return;
    // The pack switches and caches its texts before the toolkit follows, so windows shown next
    // read the new language.
    Language->SetLanguage(languageIndex);
    Language->CacheTexts();
    UseToolkitLanguage(languageIndex);
}
