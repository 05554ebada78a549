#pragma once
// The reader of pool files of native CAD documents. A pool file is a
// project-shell file ("CHECKINOUT") whose "DOCUMENT" is a pool document;
// its "MEMBERS" hold sub-documents ("DOCUMENT") and references to documents
// of pool files of their own ("DOCUMENTREF").
//
// The pool pass (loadPoolFile) turns a pool file into a tree of native
// items; the reference pass (loadReferenceFile) places them as a tree of
// native references with their current values and colours. Each pass uses
// a reader of its own. Failures set failed(), errorText() and errorFile();
// the caller reports them with defectMessage().

#include "TavoGeomCore/asskernel/AssRecords.h"

#include <QHash>
#include <QStringList>
#include <QString>

class AssItemC;
class AssItemNativeC;
class AssMainC;
class AssRefConnectionPointC;
class AssRefItemC;
class AssRefItemNativeC;
class AssRuleC;
class kFormDocBaseC;
class kFormDocRefC;
class kFormVarDescSetBaseC;
class kFormVarTableC;
class kFormVarValueSetBaseC;
class kFormVariantC;
class kFormVariantRefsC;
class kFormVariantsC;
class metaObjListStrContainerC;

class AssNativePoolReaderC
{
public:
    AssNativePoolReaderC();
    ~AssNativePoolReaderC();

    AssNativePoolReaderC(const AssNativePoolReaderC &) = delete;
    AssNativePoolReaderC &operator=(const AssNativePoolReaderC &) = delete;

    // Settings, set before the first load.
    void setUsePool(bool use) { m_usePool = use; }
    bool usePool() const { return m_usePool; }
    void setPoolDirectory(const QString &folder) { m_poolDirectory = folder; }
    const QString &poolDirectory() const { return m_poolDirectory; }
    void setProjectFile(const QString &path) { m_projectFile = path; }
    const QString &projectFile() const { return m_projectFile; }
    void setMain(AssMainC *main) { m_main = main; }
    AssMainC *main() const { return m_main; }

    // Set by any failure and never cleared.
    bool failed() const { return m_failed; }
    const QString &errorText() const { return m_errorText; }
    const QString &errorFile() const { return m_errorFile; }
    // "Die Pooldatei <file> ist defekt! <text>", translated.
    QString defectMessage() const;

    // Pool pass. The result belongs to the parent when that is a native
    // item, else to the caller.
    AssItemNativeC *loadPoolFile(const QString &path, AssItemC *parent);
    AssItemNativeC *createPoolItem(kFormDocBaseC &document, AssItemC *parent);
    AssItemNativeC *loadReferencedPoolFile(kFormDocRefC &reference, AssItemC *parent);

    // Reference pass. existingTree is the item tree of the pool pass; rule
    // and attachPoint go to the top reference. Unless keepOutOfParent, the
    // top reference is appended to the parent's children.
    AssRefItemNativeC *loadReferenceFile(const QString &path, AssItemC *existingTree, AssRefItemC *parent,
                                         AssRuleC *rule, AssRefConnectionPointC *attachPoint,
                                         bool keepOutOfParent, bool skipVariants);
    AssRefItemNativeC *createReferenceItem(kFormDocBaseC &document, AssRefItemC *parent, AssRuleC *rule,
                                           AssRefConnectionPointC *attachPoint, bool keepOutOfParent,
                                           bool skipVariants);
    AssRefItemNativeC *loadDocumentReference(kFormDocRefC &reference, AssRefItemNativeC *parent);
    // Registers the item and everything below it by CAD ident; a later item
    // of the same ident wins.
    void registerItems(AssItemC *item);
    AssItemNativeC *registeredItem(const QString &ident) const { return m_itemsByIdent.value(ident); }
    int registeredCount() const { return int(m_itemsByIdent.size()); }

    // Record readers, shared by both passes.
    static void readVariableDescriptions(kFormVarDescSetBaseC &set, AssVarRecordListT &list);
    static void mergeVariants(kFormVariantsC &set, AssVariantRecordListT &list);
    static void mergeVariant(kFormVariantC &variant, AssVariantRecordListT &list, QHash<QString, int> &index);
    static void readStringList(const metaObjListStrContainerC &container, PStringList &list);
    static void readVariableValues(kFormVarValueSetBaseC &set, AssVarRecordListT &list);
    static void readVariableTable(kFormVarTableC &table, QList<AssVarRecordListT> &rows);
    // The variant that the last matching "VARIANTREF" names, or null.
    static AssVariantRecordS *applyVariantRefs(kFormVariantRefsC &set, const AssVariantRecordListT &variants);

private:
    class FileGuard;
    void fail(const QString &text, const QString &path);

    bool m_usePool = false;
    QString m_poolDirectory;
    QString m_projectFile;
    bool m_failed = false;
    QString m_errorText;
    QString m_errorFile;
    AssMainC *m_main = nullptr;
    QHash<QString, AssItemNativeC *> m_itemsByIdent;
    // Files being read and the nesting of documents: pool files that refer
    // to each other, or absurdly deep nesting, must not recurse for ever.
    // At most the nesting bound deep, so a list serves.
    QStringList m_openFiles;
    int m_depth = 0;
};
