#include "TavoGeomCore/meta/metaTreeTextWriter.h"

#include "TavoCore/mzcom/mzComString.h"

#include <QFile>
#include <QTextStream>

#include <cmath>

metaTreeTextWriter::metaTreeTextWriter(QString *target) : m_string(target) {}

metaTreeTextWriter::metaTreeTextWriter(QTextStream *target) : m_stream(target) {}

metaTreeTextWriter::~metaTreeTextWriter()
{
    flush();
}

void metaTreeTextWriter::flush()
{
    if (m_buffer.isEmpty())
        return;
    if (m_string)
        m_string->append(m_buffer);
    else if (m_stream)
        *m_stream << m_buffer;
    m_buffer.clear();
}

void metaTreeTextWriter::put(QStringView piece)
{
    if (m_buffer.size() + piece.size() > m_capacity) {
        flush();
        if (piece.size() > m_capacity)
            m_capacity = ((piece.size() + m_capacity) / 1000000 + 1) * 1000000;
    }
    if (m_buffer.capacity() < m_capacity && m_buffer.size() + piece.size() > m_buffer.capacity())
        m_buffer.reserve(std::min<qsizetype>(m_capacity, 2 * (m_buffer.size() + piece.size())));
    m_buffer.append(piece);
}

void metaTreeTextWriter::putTabs(int count)
{
    for (int i = 0; i < count; ++i)
        put(u"\t");
}

QString metaTreeTextWriter::tokenText(metaTreePtrT node)
{
    if (!node)
        return QString();
    switch (node->token.kind()) {
    case metaTreeTokenName:
        return *node->token.text;
    case metaTreeTokenString: {
        QString *escaped = nullptr;
        mzComGetStringService()->escape(*node->token.text, escaped);
        QString text = QLatin1Char('"') + (escaped ? *escaped : QString()) + QLatin1Char('"');
        delete escaped;
        return text;
    }
    case metaTreeTokenValue: {
        double value = node->token.value;
        if (std::fabs(value) < 1e-14)
            value = 0;
        return QString::number(value, 'g', 14);
    }
    default:
        return QString();
    }
}

void metaTreeTextWriter::writeToken(metaTreePtrT node)
{
    put(tokenText(node));
}

void metaTreeTextWriter::write(metaTreePtrT start, bool single, int options)
{
    const bool indent = options != 0;
    int depth = 0;
    metaTreePtrT n = start;
    // Walks without recursion: down into sections, along chains, and back up
    // closing sections. A separator is written only before a sibling that is
    // written too.
    while (n) {
        put(tokenText(n));
        if (n->firstChild) {
            put(u"{");
            ++depth;
            if (indent) {
                put(u"\n");
                putTabs(depth);
            }
            n = n->firstChild;
            continue;
        }
        for (;;) {
            const bool top = depth == 0;
            if (n->next && !(top && single)) {
                if (n->firstChild) {
                    if (indent) {
                        put(u"\n");
                        putTabs(depth);
                    }
                } else {
                    put(u",");
                }
                n = n->next;
                break;
            }
            if (top)
                return;
            n = n->parent;
            --depth;
            if (indent) {
                put(u"\n");
                putTabs(depth);
            }
            put(u"}");
        }
    }
}

bool metaTreeTextWriter::writeFile(metaTreePtrT node, const QString &path, bool single, int options)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    {
        QTextStream stream(&file);
        if (options & Latin1File) {
            stream.setEncoding(QStringConverter::Latin1);
            stream.setGenerateByteOrderMark(false);
        } else {
            stream.setEncoding(QStringConverter::Utf8);
            stream.setGenerateByteOrderMark(true);
        }
        metaTreeTextWriter writer(&stream);
        writer.write(node, single, options);
        writer.flush();
        stream.flush();
        if (stream.status() != QTextStream::Ok)
            return false;
    }
    file.close();
    return file.error() == QFileDevice::NoError;
}
