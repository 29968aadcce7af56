#pragma once
// Window captions and control texts from the language pack, and the tags that choose them.
//
// A window's caption is the numbered text of its tag. Its components are found by their object
// names under the window's object name:
//   QAction, QLabel, QPushButton, QCheckBox, a page of a QTabWidget: the text keyed by the name;
//   QTableView (and QTableWidget): each horizontal header that is not empty, keyed in the view's
//     name by the column's name when its header holds one under ColumnNameRole (a column grid),
//     else by the decimal column number (a data grid);
//   QComboBox: item i keyed in the box's name by the decimal text of i; the selection stays.
// Other widgets keep their texts.

#include <Qt>

class QObject;
class QWidget;
class TLanguage;

// A window or component with this tag keeps its own texts.
inline constexpr int kUntranslatedTag = 99;

// The tag is the "tag" property of any window or component; 0 until set.
void SetTag(QObject &object, int tag);
int Tag(const QObject &object);

// Header data role of the column name of a grid's column.
inline constexpr int ColumnNameRole = Qt::UserRole + 1;

// Unless the window's tag is kUntranslatedTag, its caption becomes the text numbered by its tag;
// then every component below it, depth first in creation order, takes its text, unless it is
// tagged kUntranslatedTag, has no object name, or is one of the toolkit's own parts (named
// "qt_..."). A text missing from the pack replaces the caption with an empty one. Menus are part
// of the window; other windows below it (dialogs) are left to apply their own texts.
void ApplyLanguage(QWidget &window, const TLanguage &language);
// The same with the program's language object; nothing changes while there is none.
void ApplyLanguage(QWidget &window);

// The toolkit's own texts (message-box buttons, standard dialogs) in the language of
// `languageIndex` (TLanguage's indices), from Qt's translations; English needs none.
void UseToolkitLanguage(int languageIndex);
// The program's language becomes `languageIndex`: the pack's texts and the toolkit's. Windows
// apply it when they are shown next, or at once with ApplyLanguage.
void SwitchLanguage(int languageIndex);
