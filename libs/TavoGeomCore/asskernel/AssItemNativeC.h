#pragma once
// The native item: the definition of a part or assembly of another CAD
// system, described by a pool document (a ".pol" file) in the native-parts
// pool. The native pool reader fills it; placed native references ask it
// for file paths, variables and variants.

#include "TavoGeomCore/asskernel/AssItemC.h"
#include "TavoGeomCore/asskernel/AssRecords.h"

#include "TavoCore/qt/PColor.h"
#include "TavoGeomCore/meta/metaTreeNode.h"

class AssItemNativeC : public AssItemBaseAssemblyC
{
public:
    // The pool reader passes an empty text, the CAD ident and an empty text,
    // or three empty texts for a temporary item.
    AssItemNativeC(AssMainC *main, AssItemC *parent, const QString &displayName, const QString &itemName,
                   const QString &key = QString());
    ~AssItemNativeC() override;

    // UNITBASE; 0 counts as 1.0.
    double unitBase() const override { return m_unitBase == 0 ? 1.0 : m_unitBase; }

    // Where the pool files lie.
    void setPoolSettings(bool usePool, const QString &poolDirectory, const QString &projectFile);
    int usePool() const { return m_usePool; }
    const QString &poolDirectory() const { return m_poolDirectory; }
    const QString &projectFile() const { return m_projectFile; }
    const QString &relativePath() const { return m_relativePath; }
    void setRelativePath(const QString &path) { m_relativePath = path; }
    const QString &docFileName() const { return m_docFileName; }
    void setDocFileName(const QString &name) { m_docFileName = name; }
    const QString &poolId() const { return m_poolId; }
    void setPoolId(const QString &id) { m_poolId = id; }
    const QString &key() const { return m_key; }

    // Paths. The sub-folder of the pool file: RELATIVEPATH when given, else
    // the CAD system (pool used) or the folder name of the native document
    // (beside the project), each followed by the CAD ident.
    QString poolSubDir() const;
    // DOCFILENAME, else the CAD ident followed by ".pol".
    QString poolFileName() const;
    // The folder of the pool file.
    QString poolDir() const;
    QString poolFilePath() const;
    // The pool file path with the extension "tab", in native separators.
    QString tableFilePath() const;
    // The folder name used beside the project: the enclosing native
    // document's, or the own CAD ident at the top.
    QString cadIdentFolder() const;

    // Identity and texts of the pool document.
    const QString &rootIdent() const { return m_rootIdent; }
    void setRootIdent(const QString &ident) { m_rootIdent = ident; }
    QString getCadIdent() const { return m_cadIdent; }
    const QString &cadIdent() const { return m_cadIdent; }
    void setCadIdent(const QString &ident) { m_cadIdent = ident; }
    const QString &cadSystem() const { return m_cadSystem; }
    void setCadSystem(const QString &system) { m_cadSystem = system; }
    const QString &defaultNB() const { return m_defaultNB; }
    void setDefaultNB(const QString &text) { m_defaultNB = text; }
    const QString &defaultNN() const { return m_defaultNN; }
    void setDefaultNN(const QString &text) { m_defaultNN = text; }
    const QString &defaultNT() const { return m_defaultNT; }
    void setDefaultNT(const QString &text) { m_defaultNT = text; }
    const QString &defaultLINA() const { return m_defaultLINA; }
    void setDefaultLINA(const QString &text) { m_defaultLINA = text; }
    const QString &visName() const { return m_visName; }
    void setVisName(const QString &text) { m_visName = text; }
    const QString &visDesc() const { return m_visDesc; }
    void setVisDesc(const QString &text) { m_visDesc = text; }
    const QString &preview() const { return m_preview; }
    void setPreview(const QString &file) { m_preview = file; }
    const QString &preview3D() const { return m_preview3D; }
    void setPreview3D(const QString &file) { m_preview3D = file; }
    bool show3D() const { return m_show3D; }
    void setShow3D(bool show) { m_show3D = show; }
    double unitBaseValue() const { return m_unitBase; }
    void setUnitBaseValue(double value) { m_unitBase = value; }
    const QString &extension() const { return m_extension; }
    void setExtension(const QString &text) { m_extension = text; }
    const QString &defTabFile() const { return m_defTabFile; }
    void setDefTabFile(const QString &file) { m_defTabFile = file; }
    const QString &autoCreatePreviewView() const { return m_autoCreatePreviewView; }
    void setAutoCreatePreviewView(const QString &view) { m_autoCreatePreviewView = view; }
    bool isMember() const { return m_isMember; }
    void setMember(bool member) { m_isMember = member; }

    // File and view lists; the reader appends to them.
    PStringList &viewNames() { return m_viewNames; }
    const PStringList &viewNames() const { return m_viewNames; }
    PStringList &bitmapFiles() { return m_bitmapFiles; }
    const PStringList &bitmapFiles() const { return m_bitmapFiles; }
    PStringList &usedFiles() { return m_usedFiles; }
    const PStringList &usedFiles() const { return m_usedFiles; }
    PStringList &wantFiles() { return m_wantFiles; }
    const PStringList &wantFiles() const { return m_wantFiles; }
    PStringList &autoCreateViews() { return m_autoCreateViews; }
    const PStringList &autoCreateViews() const { return m_autoCreateViews; }

    // Variable descriptions ("VARIABLES").
    AssVarRecordListT &varDescs() { return m_varDescs; }
    const AssVarRecordListT &varDescs() const { return m_varDescs; }
    const AssVarRecordS *findVariableByName(const QString &name) const;
    const AssVarRecordS *findVariableByTableName(const QString &tableName) const;
    // The CAD name of a table variable and the other way round; empty when
    // no description maps it.
    QString variableNameOf(const QString &tableName) const;
    QString tableNameOf(const QString &name) const;
    // base, else base1, base2, ...: the first name no description has; an
    // empty base counts as "§".
    QString uniqueVariableName(const QString &base) const;

    // Variants, owned by the item.
    AssVariantRecordListT &variants() { return m_variants; }
    const AssVariantRecordListT &variants() const { return m_variants; }


    // The caller's data of the pool document ("USERDATA"), owned.
    metaTreePtrT userData() const { return m_userData; }
    // Takes the free-standing node over; the previous one is freed.
    void setUserData(metaTreePtrT node);

    // The file name with each of \ / : * ? " < > | replaced by '_'.
    static QString sanitizeFileName(const QString &name);

private:
    QString m_poolDirectory;
    QString m_relativePath;
    QString m_docFileName;
    QString m_poolId;
    QString m_projectFile;
    QString m_key;
    int m_usePool = 1;
    bool m_show3D = false;
    bool m_isMember = false;
    QString m_rootIdent;
    QString m_cadIdent;
    QString m_defaultNB;
    QString m_defaultNN;
    QString m_defaultNT;
    QString m_defaultLINA;
    QString m_visName;
    QString m_visDesc;
    QString m_preview;
    QString m_preview3D;
    double m_unitBase = 0;
    QString m_cadSystem;
    PStringList m_viewNames;
    PStringList m_bitmapFiles;
    PStringList m_usedFiles;
    PStringList m_wantFiles;
    AssVarRecordListT m_varDescs;
    metaTreePtrT m_userData = nullptr;
    QString m_extension;
    QString m_defTabFile;
    QString m_autoCreatePreviewView;
    PStringList m_autoCreateViews;
    AssVariantRecordListT m_variants;
};
