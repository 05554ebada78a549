#include "TavoCore/qt/PMsgLog.h"

#include <QFile>
#include <QTextStream>

PMsgLog::~PMsgLog() = default;

int PMsgLog::log(const QString &, PMsgDlgModes)
{
    return -1;
}

int PMsgLogString::log(const QString &text, PMsgDlgModes)
{
    if (!m_text.isNull())
        m_text += u'\n';
    m_text += text;
    if (m_text.isNull())
        m_text = QLatin1String(""); // the first message counts even when empty
    return -1;
}

int PMsgLogFile::log(const QString &text, PMsgDlgModes)
{
    QFile file(m_fileName);
    if (m_fileName.isEmpty() || !file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text))
        return -1;
    QTextStream stream(&file);
    stream << text << '\n';
    return -1;
}
