#pragma once
// Paths of the loaded modules: which file holds a given code address, and the
// file of this library itself.

#include <QString>

// Writes the path of the module that contains the address into the buffer
// (at most capacity - 1 UTF-16 units and a terminating zero); the empty text
// when no module contains it.
void modulePathOfAddress(const void *address, char16_t *buffer, int capacity);
QString modulePathOfAddress(const void *address);

// The path of the module that holds this library's code, computed once.
const char16_t *thisModulePath();
QString ownModulePath();
// The part of thisModulePath after its last "/" or "\" (all of it without one).
const char16_t *thisModuleFileName();
// The file-name part of a path by the same rule.
QString moduleFileNameOf(const QString &path);
