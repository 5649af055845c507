#pragma once

// Reaching the application's windows, and a window's widgets by their object names, as the .ui
// files give them.

#include <QApplication>
#include <QObject>
#include <QWidget>
#include <stdexcept>
#include <string>

// The child of `parent` of type T named `name`; throws, which fails the test, when there is none.
template <typename T>
T* Child(const QObject& parent, const char* name)
{
    T* child = parent.findChild<T*>(QString::fromLatin1(name));
    if (child == nullptr)
        throw std::logic_error(std::string("no ") + T::staticMetaObject.className() + " named " + name);
    return child;
}

// The application's top-level window of type T, such as the main window once start-up has made it;
// nullptr while there is none.
template <typename T>
T* TopLevel()
{
    for (QWidget* window : QApplication::topLevelWidgets())
        if (auto* found = qobject_cast<T*>(window))
            return found;
    return nullptr;
}
