#include "TavoGeomCore/meta/metaTextArray.h"

#include <QStringList>

metaTextArray::metaTextArray(const metaTextArray &other)
{
    *this = other;
}

metaTextArray &metaTextArray::operator=(const metaTextArray &other)
{
    if (this != &other) {
        clear();
        for (int i = 0; i < other.count(); ++i)
            append(other.at(i));
    }
    return *this;
}

metaTextArray::~metaTextArray() = default;

void metaTextArray::append(const mzComStringC &text)
{
    if (m_count >= int(m_blocks.size()) * BlockSize)
        addBlock();
    (*m_blocks[m_count / BlockSize])[m_count % BlockSize] = text;
    ++m_count;
}

void metaTextArray::addBlock()
{
    m_blocks.push_back(std::make_unique<Block>());
}

void metaTextArray::clear()
{
    m_blocks.clear();
    m_count = 0;
}

QStringList metaTextArray::toStringList() const
{
    QStringList list;
    list.reserve(m_count);
    for (int i = 0; i < m_count; ++i)
        list.append(at(i).toQString());
    return list;
}
