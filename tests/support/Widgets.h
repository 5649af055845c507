#pragma once

// Reaching a window's widgets by their object names, as the .ui files give them.

#include <QObject>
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
