#pragma once
// Widgets carry the names their language-pack rows and tests find them by.

#include <QString>

template<typename Widget>
Widget *Named(Widget *widget, const char *name)
{
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}
