#pragma once
// The placed reference of a native definition: it has a pool item of its
// own (native definitions are never shared), may carry its own colour, and
// forwards the variable questions of the native factory and reader.

#include "TavoGeomCore/asskernel/AssRecords.h"
#include "TavoGeomCore/asskernel/AssRefItemC.h"

#include "TavoCore/qt/PColor.h"

class AssItemNativeC;
class AssPoolItemNativeC;

class AssRefItemNativeC : public AssRefItemBaseAssemblyC
{
public:
    AssRefItemNativeC(AssItemNativeC *definition, AssRefItemC *parent, AssMainC *main, AssRuleC *rule = nullptr,
                      AssRefConnectionPointC *attachPoint = nullptr);
    ~AssRefItemNativeC() override;

    // At the parent's matrix, one instance.
    bool computePlacements(const matrixC4x4 &parentMatrix, bool &placed) override;
    bool refresh(AssMainC *, AssMainCommunicationI *) override { return true; }
    // One preview per native view, with the bitmap of the selected variant
    // when it lists views.
    void updatePreviews() override;

    AssItemNativeC *nativeDefinition() const;
    AssPoolItemNativeC *nativePoolItem() const;


    // Forwarded to the definition.
    QString tableVariableName(const QString &name) const;
    const AssVarRecordS *findVariableByTableName(const QString &name) const;
    QString uniqueCadName(const QString &name) const;
    const AssVarRecordListT &variableRecords() const;

    // Forwarded to the pool item.
    AssVarRecordListT &currentValues();
    const AssVarRecordListT &poolVariables() const;
    void copyPoolVariables(AssVarRecordListT &out);
    const PStringList &wantFiles() const;

};
