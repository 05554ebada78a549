#pragma once
// The part table of one catalog part: its variables (the columns), its data
// lines of stored value texts, the header texts and the view state that the
// assembly kernel reads (current line, visible columns). Shared through
// counted handles: the pool item of a loaded definition holds one.

#include "TavoGeomCore/tavotab/MMListVar.h"

#include <QList>
#include <QStringList>

class TavoTab : public PRefObject
{
public:
    TavoTab();
    ~TavoTab() override;

    TavoTab(const TavoTab &) = delete;
    TavoTab &operator=(const TavoTab &) = delete;

    MMListVar &variables() { return m_variables; }
    const MMListVar &variables() const { return m_variables; }

    // Appends a data line of stored texts, one per variable (missing ones
    // read empty); its index.
    int AppendLine(const QStringList &values);
    int lineCount() const { return int(m_lines.size()); }
    // The data line of the current row, -1 when there is none.
    int GetCurrentLine() const { return m_currentLine; }
    // Out-of-range lines leave no current row.
    void SetCurrentLine(int line);

    // The stored text of the variable in the line (-1: the current row's);
    // empty outside the table.
    QString GetValue(int variable, int line = -1) const;

    // The columns the catalog shows, by variable index.
    const QList<int> &visibleVariables() const { return m_visible; }
    void setVisibleVariables(const QList<int> &indices) { m_visible = indices; }
    bool isVisibleVariable(int index) const { return m_visible.contains(index); }

    // The ID,NN and ID,NT header texts. Translation goes through the
    // catalog's dictionary, which tables loaded here do not carry, so the
    // texts are given as stored.
    QString GetNN(bool translate, const QString &language) const;
    QString GetNT(bool translate, const QString &language) const;
    void setNN(const QString &text) { m_nnText = text; }
    void setNT(const QString &text) { m_ntText = text; }

private:
    MMListVar m_variables;
    QList<QStringList> m_lines;
    int m_currentLine = -1;
    QList<int> m_visible;
    QString m_nnText;
    QString m_ntText;
};
