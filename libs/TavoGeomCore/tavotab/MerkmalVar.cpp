#include "TavoGeomCore/tavotab/MerkmalVar.h"

namespace {

const char *const s_attrTypeTexts[] = {"SM", "GM", "EM", "FM", "GA", "AT", "DM"};

bool isBlankOrDigit(QChar c)
{
    return c == QLatin1Char(' ') || c == QLatin1Char('\t') || c.isDigit();
}

// The digits from position i on as a number (0 when none); i moves past them.
int readDigits(const QString &text, int &i)
{
    int value = 0;
    while (i < text.size() && text.at(i) >= QLatin1Char('0') && text.at(i) <= QLatin1Char('9'))
        value = value * 10 + (text.at(i++).unicode() - '0');
    return value;
}

} // namespace

MerkmalVar::MerkmalVar() = default;

MerkmalVar::MerkmalVar(int status, const QString &name, const QString &description, const QString &unit,
                       QChar typeLetter, int idNumber, int columnPosition)
    : m_idNumber(idNumber), m_status(status), m_name(name), m_description(description), m_unit(unit),
      m_typeLetter(typeLetter.toUpper()), m_columnPosition(columnPosition)
{
    SetDefaultFormat(m_typeLetter);
}

MerkmalVar::~MerkmalVar() = default;

QString MerkmalVar::GetAttrTypeText() const
{
    if (m_attrType >= 0 && m_attrType < 7)
        return QLatin1String(s_attrTypeTexts[m_attrType]);
    return m_attrType == AttrTypeError ? QStringLiteral("ER") : QString();
}

void MerkmalVar::SetAttrTypeText(const QString &text)
{
    for (int i = 0; i < 7; ++i) {
        if (text == QLatin1String(s_attrTypeTexts[i])) {
            m_attrType = i;
            return;
        }
    }
    if (text == QLatin1String("ER"))
        m_attrType = AttrTypeError;
}

QString MerkmalVar::GetVarTypeText() const
{
    switch (m_status) {
    case StatusData:
        return QStringLiteral("DA");
    case StatusAlgorithm:
        return QStringLiteral("MA");
    case StatusValueRange:
        return QStringLiteral("FW");
    case StatusDefinition:
        return QStringLiteral("DEF");
    default:
        return QString();
    }
}

void MerkmalVar::SetDefaultFormat(QChar typeLetter)
{
    m_format = DisplayFormat();
    if (typeLetter == QLatin1Char('T')) {
        m_format.kind = QLatin1Char('A');
        m_format.width = 10;
        m_format.decimals = 0;
    }
}

int MerkmalVar::ParseFormat(const QString &text, DisplayFormat &format)
{
    format = {QLatin1Char('A'), 10, 0, false};
    int i = 0;
    while (i < text.size()
           && (text.at(i) == QLatin1Char(' ') || text.at(i) == QLatin1Char('\t') || text.at(i) == QLatin1Char('\'')))
        ++i;
    if (i >= text.size())
        return -1;
    const QChar letter = text.at(i++);
    int result = 1;
    if (letter == QLatin1Char('F')) {
        int j = i;
        const int width = readDigits(text, j);
        int decimals = 0;
        bool point = false;
        for (int k = i; k < text.size(); ++k) {
            const QChar c = text.at(k);
            if (!point && c == QLatin1Char('.')) {
                point = true;
                int d = k + 1;
                decimals = readDigits(text, d);
                continue;
            }
            if (!isBlankOrDigit(c))
                result = -1;
        }
        format = {letter, width, decimals, true};
        return result;
    }
    if (letter == QLatin1Char('A') || letter == QLatin1Char('I')) {
        int j = i;
        const int width = readDigits(text, j);
        for (; j < text.size(); ++j)
            if (!isBlankOrDigit(text.at(j)))
                result = -1;
        format = {letter, width, 0, true};
        return result;
    }
    return -1;
}

bool isInternalVariable(const MerkmalVar *variable)
{
    if (!variable)
        return false;
    const int type = variable->GetAttrType();
    if (type == MerkmalVar::AttrTypeHiddenHelp || type == MerkmalVar::AttrTypeHiddenCalc)
        return true;
    return variable->GetName().startsWith(QLatin1String("VDIQRV"), Qt::CaseSensitive);
}
