#pragma once
// A QLibrary that first applies the library's own options from the module
// configuration beside it (block "Options"):
//   AddLibPath   folders put in front of PATH and searched for the libraries
//                the module depends on,
//   PreLoadLib   libraries loaded (as PLibrary, with their own options) first.
// Libraries the module depends on are also looked for in the dependent-library
// folder (the folder of this library unless set otherwise), so a module's
// companions beside it are found without a system-wide search path.
// Failures are logged with the loader's error text. A module file that is cut
// short or damaged is refused before the system loader maps it.

#include <QLibrary>

class PLibrary : public QLibrary
{
public:
    explicit PLibrary(QObject *parent = nullptr);
    explicit PLibrary(const QString &fileName, QObject *parent = nullptr);
    ~PLibrary() override;

    bool load();
    QFunctionPointer resolve(const char *symbol);
    // Also tells of files refused before the system loader saw them.
    QString errorString() const;

    static void setDependentLibraryPath(const QString &folder);
    static QString dependentLibraryPath();

private:
    // Options and dependencies, before the library loads; false for a file
    // that must not reach the system loader.
    bool prepare();

    QString m_error;
};
