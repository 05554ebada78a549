#pragma once
// The running object table: objects that are running, found by class id in
// the own process, in other processes of the machine (through the shared
// block of rotSharedTable and the marshaller) and through other installed
// applications that export them ("ExportedROTObjects" in ordomain.cfg).
// The engine owns one table as an aggregated inner object.

#include "TavoCore/mzcom/mzComBase.h"

#include <QMap>
#include <QString>

class QByteArray;
class mzIComEngineROTLocalPrivate;

// Registration flags.
enum mzComROTRegisterFlags : int {
    mzComROTPublish = 4, // also for other processes, through the shared block
};

// Lookup flags of getActiveObject.
enum mzComROTLookupFlags : int {
    mzComROTCreate = 1,          // nothing running: create a new object of the class
    mzComROTOtherProcesses = 2,  // also search the shared block
    mzComROTSkipOwn = 0x80 | 4,  // both bits: leave out the own registrations
    mzComROTAll = 0x100,         // every running object, as one collection
};

// Revoking a cookie the table does not know.
constexpr unsigned mzComROTUnknownCookie = 4;

struct mzIComEngineROT : mzIUnknown {
    MZCOM_INTERFACE(mzIComEngineROT)
    virtual unsigned getActiveObject(const mzIIDS &classId, const mzIIDS &iid, int flags, mzComPtrC &object) = 0;
    // One registration per class id and process; 1 for a second one.
    virtual unsigned registerActiveObject(mzIUnknown *object, const mzIIDS &classId, int flags,
                                          int32_t *cookie) = 0;
    virtual unsigned revokeActiveObject(int32_t cookie) = 0;

protected:
    ~mzIComEngineROT() = default;
};

class mzIComEngineROTLocal : public mzComBaseC, public mzIComEngineROT
{
public:
    // Reads the exported objects of the other applications.
    mzIComEngineROTLocal();
    // Revokes everything and gives up the shared block.
    ~mzIComEngineROTLocal() override;

    unsigned queryInterface(const mzIIDS &id, mzComPtrC &out) override;
    unsigned addRef() override { return mzComBaseC::addRef(); }
    unsigned release() override { return mzComBaseC::release(); }

    unsigned getActiveObject(const mzIIDS &classId, const mzIIDS &iid, int flags, mzComPtrC &object) override;
    unsigned registerActiveObject(mzIUnknown *object, const mzIIDS &classId, int flags, int32_t *cookie) override;
    unsigned revokeActiveObject(int32_t cookie) override;

    // One class id, without the collection of mzComROTAll.
    unsigned getActiveObjectSingle(const mzIIDS &classId, const mzIIDS &iid, int flags, mzComPtrC &object);
    // A live object another process published under the class id: 1 found, 0 not.
    int lookupRemote(const mzIIDS &classId, mzComPtrC &object);
    void loadExportedObjects();
    // Drops every registration of the process; published entries stay until
    // the process has ended and another one purges them.
    void revokeAll();

    // The shared block.
    unsigned initSharedMem();
    // 0 written; 1 without block or when the table is full.
    unsigned writeSharedEntry(const mzIIDS &classId, const mzIIDS &stubId, int32_t cookie);
    unsigned removeSharedEntry(const mzIIDS &classId, int32_t cookie);
    unsigned purgeDeadEntries();
    // Whether the process that holds the instance mutex of that id runs.
    bool isOwnerAlive(const mzIIDS &owner);
    // A copy of the table's bytes; 1 without block.
    unsigned readSharedTable(QByteArray &out);

    mzIUnknown *unknownInterface() { return static_cast<mzComBaseC *>(this); }

private:
    friend class mzIComEngineROTLocalPrivate;
    mzIComEngineROTLocalPrivate *d;
};

// The engine's running object table (it answers "mzIComEngineROT"); 1 while
// the engine has none.
unsigned mzComGetActiveObject(const mzIIDS &classId, const mzIIDS &iid, int flags, mzComPtrC &out);
// A null ProgID stands for the empty id.
unsigned mzComGetActiveObject(const char *progId, const mzIIDS &iid, int flags, mzComPtrC &out);
unsigned mzComRegisterActiveObject(mzIUnknown *object, const mzIIDS &classId, int flags, int32_t *cookie);
unsigned mzComRegisterActiveObject(mzIUnknown *object, const char *progId, int flags, int32_t *cookie);
unsigned mzComRevokeActiveObject(int32_t cookie);

// The object names that other applications export under the item of their
// block in "$TESSARO_SETUP/ordomain.cfg" (names split at commas, double quotes
// grouping), each with the block's name; a later block wins. Blocks whose EXE
// or EXE64 is the running program are left out.
void mzComReadExportedObjects(const QString &item, QMap<QString, QString> &out);
