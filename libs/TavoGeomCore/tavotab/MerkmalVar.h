#pragma once
// One variable (column) of a part table: its declaration (name, description,
// unit, type letter, attribute type, status, id number), its display format
// and the presentation texts of execute columns. Owned by its variable list.

#include "TavoCore/qt/reference.h"

#include <QString>

class MerkmalVar : public PMemManager
{
public:
    // How the variable gets its values.
    enum Status { StatusNone = 0, StatusData = 1, StatusAlgorithm = 2, StatusValueRange = 3, StatusDefinition = 5 };
    enum { AttrTypeError = 99, AttrTypeHiddenHelp = 10, AttrTypeHiddenCalc = 11 };

    // Kind 'F' fixed-point number, 'A' text, 'I' integer.
    struct DisplayFormat {
        QChar kind = QLatin1Char('F');
        int width = 5;
        int decimals = 3;
        bool isExplicit = false;
    };

    MerkmalVar();
    // The type letter is stored upper-cased; the format is its default.
    MerkmalVar(int status, const QString &name, const QString &description, const QString &unit, QChar typeLetter,
               int idNumber, int columnPosition);
    virtual ~MerkmalVar();
    MerkmalVar(const MerkmalVar &) = delete;
    MerkmalVar &operator=(const MerkmalVar &) = delete;

    int GetAttrType() const { return m_attrType; }
    void SetAttrType(int type) { m_attrType = type; }
    // "SM", "GM", "EM", "FM", "GA", "AT", "DM" for 0 to 6, "ER" for 99; else empty.
    QString GetAttrTypeText() const;
    // The same texts back (exact); any other text changes nothing.
    void SetAttrTypeText(const QString &text);
    int GetStatus() const { return m_status; }
    void SetStatus(int status) { m_status = status; }
    // "DA", "MA", "FW", "DEF" for 1, 2, 3, 5; else empty.
    QString GetVarTypeText() const;
    int GetChangeVersion() const { return m_changeVersion; }
    void SetChangeVersion(int version) { m_changeVersion = version; }
    int GetIdNumber() const { return m_idNumber; }

    QString GetName() const { return m_name; }
    void SetName(const QString &name) { m_name = name; }
    QString GetDescription() const { return m_description; }
    QString GetUnit() const { return m_unit; }
    void SetUnit(const QString &unit) { m_unit = unit; }
    QChar GetTypeLetter() const { return m_typeLetter; }
    bool IsNumeric() const { return m_typeLetter == QLatin1Char('Z'); }
    int GetColumnPosition() const { return m_columnPosition; }
    // Set while the variable's value cannot be computed.
    bool HasError() const { return m_error; }
    void SetError(bool error) { m_error = error; }
    // The program-window text of an execute column.
    QString getProgram() const { return m_executeProgram; }
    void setProgram(const QString &program) { m_executeProgram = program; }

    const DisplayFormat &GetFormat() const { return m_format; }
    void SetFormat(const DisplayFormat &format) { m_format = format; }
    // 'T' gives A10, any other letter F5.3; not explicit.
    void SetDefaultFormat(QChar typeLetter);
    // Reads F8.3, A10, I5 into format; 1 when well formed, -1 otherwise
    // (what could be read is kept).
    static int ParseFormat(const QString &text, DisplayFormat &format);
    int ParseFormat(const QString &text) { return ParseFormat(text, m_format); }

private:
    int m_attrType = 1;
    int m_changeVersion = 1;
    int m_idNumber = 1;
    int m_status = StatusData;
    QString m_name = QStringLiteral("NEW");
    QString m_description;
    QString m_unit;
    QChar m_typeLetter = QLatin1Char('Z');
    int m_columnPosition = 0;
    bool m_error = false;
    QString m_executeProgram;
    DisplayFormat m_format;
};

// Hidden help columns: attribute type 10 or 11, or a name beginning with
// "VDIQRV" (case-sensitive).
bool isInternalVariable(const MerkmalVar *variable);
